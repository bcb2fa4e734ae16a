#pragma once

#include <algorithm>
#include <vector>

// The breakpoint-curve vocabulary that the engine's curve owners (modulators, phase maps) share with
// the curve editors. Only the parts the engine needs live here; the editor component,
// GenericDragPointMap (ui/toolkit), is GUI code and derives from this, so that its users name these
// as GenericDragPointMap::curveValue, GenericDragPointMap::DragPointMapListener and so on.
struct CurveShape
{
    // One breakpoint, x and y normalised to 0..1. The engine links no graphics module, so this is a
    // plain pair; the editor converts to its own point type.
    struct Point
    {
        float x = 0.0f;
        float y = 0.0f;

        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    };

    // Value of one curve segment from start (t = 0) to end (t = 1). A ratio of 1 is the straight
    // line; a ratio above 1 bows the segment toward its higher value, below 1 toward its lower one.
    // The result always lies between start and end: t outside 0..1 or NaN and a ratio that is not a
    // positive number (from a damaged file) are brought into range first.
    static float curveValue(float t, float ratio, float start, float end);

    // Smallest ratio the curve function uses; the editor's handles never go below it either.
    static constexpr float minimumRatio = 0.01f;
    // Values in an owner's curve table.
    static constexpr int curveTableSize = 1024;

    // How a curve editor reaches the curve of an engine object. The owner keeps the points under its
    // own lock; the editor reads copies and sends the whole list back after every edit. A plain
    // interface, so that engine objects stay free of GUI code.
    class DragPointMapListener
    {
    public:
        virtual ~DragPointMapListener() = default;

        // The breakpoints, sorted by x (a copy).
        virtual std::vector<Point> getDragPoints() = 0;
        // One ratio per breakpoint; entry i bends the segment from point i to point i + 1.
        virtual const std::vector<float>* getCurveRatios() = 0;
        virtual void clearLoop() = 0;
        // Loop point indices, -1 for none.
        virtual int getLoopStart() = 0;
        virtual int getLoopEnd() = 0;
        virtual bool isLoopOn() = 0;
        // The owner's current 1024-value table, as the engine plays it.
        virtual const float* getCurveTable() = 0;
        // A whole copy of that table for a display (1024 values). Owners whose table the audio thread
        // rewrites in place copy it under the lock that guards those writes.
        virtual void copyCurveTable(float* destination)
        {
            if (const float* table = getCurveTable())
                std::copy(table, table + curveTableSize, destination);
            else
                std::fill(destination, destination + curveTableSize, 0.0f);
        }
        // Replaces points and ratios and marks the curve for rebuilding; owners without a loop ignore
        // the two indices.
        virtual void setDragPoints(const std::vector<Point>& points, const std::vector<float>& curveRatios,
                                   int loopStart, int loopEnd) = 0;
    };
};
