#pragma once

// Told when an operator has stopped (its release has reached silence, or it was stopped outright).
class EnvelopeListener
{
public:
    virtual ~EnvelopeListener() = default;
    virtual void envelopeFinished() = 0;
};
