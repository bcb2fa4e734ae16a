#pragma once

// Pass-through voice filters and decimators with the real units' interfaces, used only until the real
// units are in the tree (VoiceDsp.h picks the real ones when their headers exist).

#include <memory>

struct ButterworthLowpass
{
    bool designForOversampling(double, int) { return true; }
    static bool isUsedAtFactor(int factor) { return factor >= 2; }
    float process(float in)
    {
        x[3] = x[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = in;
        return in;
    }
    float processAtFactor(float in, int factor) { return isUsedAtFactor(factor) ? process(in) : in; }
    void reset() {}
    float x[4] = {};
};

class VxFilter
{
public:
    virtual ~VxFilter() = default;
    virtual void setCutoff(float hz, double) { applied = hz; }
    virtual void setResonance(float r, double) { resonance = r; }
    virtual void setMode(int m) { mode = m; }
    virtual float process(float in) { return in; }
    virtual void resetCutoff(float hz) { applied = hz; }
    virtual void prepare(double) {}
    float getAppliedCutoff() const { return applied; }
    float getResonance() const { return resonance; }
    int getMode() const { return mode; }

    float applied = 0.0f, resonance = 0.70710677f;
    int mode = 0;
    int type = -1;
};

namespace voice_filter
{
inline std::unique_ptr<VxFilter> create(int type)
{
    auto f = std::make_unique<VxFilter>();
    f->type = type;
    f->mode = type % 3;
    return f;
}
inline std::unique_ptr<VxFilter> createInitial()
{
    return std::make_unique<VxFilter>();
}
} // namespace voice_filter
