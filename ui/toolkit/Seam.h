#pragma once

// A replaceable service: the product's own implementation unless a test or tool installed another
// for a while. One slot per interface and loaded library; message thread only.
template <typename Interface> class Seam
{
public:
    static Interface* installed() { return slot(); }
    static Interface& installedOr(Interface& product) { return slot() != nullptr ? *slot() : product; }

    // Installs an implementation for the life of the object, restoring the previous one after.
    class Scoped
    {
    public:
        explicit Scoped(Interface& replacement) : previous(slot()) { slot() = &replacement; }
        ~Scoped() { slot() = previous; }
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        Interface* previous;
    };

private:
    static Interface*& slot()
    {
        static Interface* current = nullptr;
        return current;
    }
};
