#pragma once

// The lane kernel, written once over a small vector interface and compiled for SSE2 and for AVX2. Only
// the two kernel translation units include this; everything here has internal linkage, so nothing
// compiled for AVX2 is shared with code that runs without it.

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "engine/voice/lanes/OperatorLanes.h"

namespace operator_lanes
{
namespace
{
constexpr float fmDepth = 5500.0f;
constexpr float attackTarget = 1.5873016f;
constexpr float highestPosition = 1023.99994f; // the float just below the table size
constexpr float epsilon = 1.1920929e-7f;       // FLT_EPSILON
constexpr float size = (float)tableSize;

enum
{
    attack = 0,
    hold = 1,
    decay = 2,
    sustain = 3
};
constexpr float releaseUndershoot = 0.5873016f;

// The scalar operator's position wrap, for the lanes that left the table.
inline float wrapScalar(float p)
{
    if (p >= 0.0f && p < size)
        return p;
    p -= size * __builtin_floorf(p / size);
    return p >= 0.0f && p < size ? p : 0.0f;
}

// wrap's way for vectors with a lane outside the table: out of line, so the render loops keep their
// registers.
template <typename V> [[gnu::noinline]] typename V::F wrapOutside(typename V::F p)
{
    using F = typename V::F;
    // The scalar wrap in every lane, its floor from the truncation (exact while the quotient is far below
    // 2^23, and the product by the table size exact with it); lanes further out, or not numbers, go the
    // scalar way.
    const F quotient = V::mul(p, V::set1(1.0f / size)); // as exact as the division by a power of two
    const F magnitude = V::andf(quotient, V::castf(V::set1i(0x7FFFFFFF)));
    if (V::movemask(V::lt(magnitude, V::set1(4194304.0f))) == V::allLanes)
    {
        const F truncated = V::tofloat(V::truncate(quotient));
        const F floor = V::select(V::gt(truncated, quotient), V::sub(truncated, V::set1(1.0f)), truncated);
        const F q = V::sub(p, V::mul(V::set1(size), floor));
        return V::andf(V::andf(V::ge(q, V::set1(0.0f)), V::lt(q, V::set1(size))), q);
    }
    alignas(32) float lanes[V::width];
    V::store(lanes, p);
    for (int l = 0; l < V::width; ++l)
        lanes[l] = wrapScalar(lanes[l]);
    return V::load(lanes);
}

template <typename V> [[gnu::always_inline]] inline typename V::F wrap(typename V::F p)
{
    const typename V::F inside = V::andf(V::ge(p, V::set1(0.0f)), V::lt(p, V::set1(size)));
    if (V::movemask(inside) == V::allLanes) [[likely]]
        return p;
    return wrapOutside<V>(p);
}

// Whole vectors of positions wrapped in place, for checking the vector wrap against the scalar one.
template <typename V> void wrapPositionsIn(float* positions, int n)
{
    alignas(32) float lanes[V::width];
    for (int i = 0; i + V::width <= n; i += V::width)
    {
        std::copy(positions + i, positions + i + V::width, lanes);
        V::store(lanes, wrap<V>(V::load(lanes)));
        std::copy(lanes, lanes + V::width, positions + i);
    }
}

// One glide step of every lane, as the scalar operator takes it: a lane that has not reached its target
// moves by its step, or onto the target when the step would pass it (compared in double precision).
template <typename V>
[[gnu::always_inline]] inline typename V::F glideTowards(typename V::F ratio, typename V::F target,
                                                         typename V::F step)
{
    const typename V::F next = V::select(V::stepPasses(step, target, ratio), target, V::add(ratio, step));
    return V::select(V::neq(ratio, target), next, ratio);
}

// Whether any lane still glides after a step took ratio to next: a lane at its target, or one whose step
// left its ratio as it was to the bit (a step too small for the rounding), stays where it is for good.
template <typename V>
[[gnu::always_inline]] inline bool stillGliding(typename V::F ratio, typename V::F next, typename V::F target)
{
    const typename V::I moved = V::noti(V::eqi(V::casti(next), V::casti(ratio)));
    return V::movemask(V::andf(V::neq(next, target), V::castf(moved))) != 0;
}

template <typename V>
void renderChunk(State& st, const Program& prog, const float* pitchBend, const float* concertPitch, int first,
                 int samples, int o)
{
    using F = typename V::F;
    using I = typename V::I;
    constexpr int K = numOperators;

    F phase[K], increment[K], base[K], glideRatio[K], glideStep[K], glideTarget[K], last[K];
    F env[K], attackC[K], decayC[K], followC[K], sustainL[K];
    I stage[K], holdCount[K], holdSamples[K];
    F depthCur[K], depthTarget[K], depthStep[K];
    I depthRem[K];
    F fmS[K][K], fmAmount[K][K], fmB0[K][K], fmA1[K][K];
    F dx[K][4], dy[K][4], db[K][5], da[K][5];
    bool bypassMap[K], validMap[K], gliding[K], sustained[K];

    for (int k = 0; k < K; ++k)
    {
        phase[k] = V::load(&st.phase[k][o]);
        increment[k] = V::load(&st.increment[k][o]);
        base[k] = V::load(&st.baseIncrement[k][o]);
        glideRatio[k] = V::load(&st.glideRatio[k][o]);
        glideStep[k] = V::load(&st.glideStep[k][o]);
        glideTarget[k] = V::load(&st.glideTarget[k][o]);
        last[k] = V::load(&st.lastOutput[k][o]);
        env[k] = V::load(&st.envValue[k][o]);
        attackC[k] = V::load(&st.attackCoefficient[k][o]);
        decayC[k] = V::load(&st.decayCoefficient[k][o]);
        followC[k] = V::load(&st.followCoefficient[k][o]);
        sustainL[k] = V::load(&st.sustainLevel[k][o]);
        stage[k] = V::loadi(&st.envStage[k][o]);
        holdCount[k] = V::loadi(&st.holdCount[k][o]);
        holdSamples[k] = V::loadi(&st.holdSamples[k][o]);
        depthCur[k] = V::load(&st.depthCurrent[k][o]);
        depthTarget[k] = V::load(&st.depthTarget[k][o]);
        depthStep[k] = V::load(&st.depthStep[k][o]);
        depthRem[k] = V::loadi(&st.depthRemaining[k][o]);
        for (int i = 0; i < K; ++i)
        {
            fmS[k][i] = V::load(&st.fmState[k][i][o]);
            fmAmount[k][i] = V::load(&st.fmAmount[k][i][o]);
            fmB0[k][i] = V::load(&st.fmB0[k][i][o]);
            fmA1[k][i] = V::load(&st.fmA1[k][i][o]);
        }
        for (int i = 0; i < 4; ++i)
        {
            dx[k][i] = V::load(&st.decX[k][i][o]);
            dy[k][i] = V::load(&st.decY[k][i][o]);
        }
        for (int i = 0; i < 5; ++i)
        {
            db[k][i] = V::load(&st.decB[k][i][o]);
            da[k][i] = V::load(&st.decA[k][i][o]);
        }
        // A depth resting at 0 maps every position to itself: the map is not read.
        bypassMap[k] = V::movemaski(V::gti(depthRem[k], V::set1i(0))) == 0 &&
                       V::movemask(V::neq(depthTarget[k], V::set1(0.0f))) == 0;
        validMap[k] = st.mapMode[k] >= 0 && st.mapMode[k] <= 2;
        gliding[k] = V::movemask(V::neq(glideRatio[k], glideTarget[k])) != 0;
        // Every lane's envelope sustains at its level: a tick changes nothing.
        sustained[k] = V::movemaski(V::eqi(stage[k], V::set1i(sustain))) == V::allLanes &&
                       V::movemask(V::eq(env[k], sustainL[k])) == V::allLanes;
    }

    const int factor = st.factor;
    const F zero = V::set1(0.0f);
    const F one = V::set1(1.0f);

    for (int j = 0; j < samples; ++j)
    {
        const F bend = V::set1(pitchBend[j]);
        const F concert = V::set1(concertPitch[j]);
        for (int step = 0; step < factor; ++step)
        {
            F fm[K];
            for (int n = 0; n < prog.count; ++n)
            {
                const Instruction ins = prog.code[n];
                const int x = ins.op;
                switch (ins.type)
                {
                case Instruction::begin:
                    fm[x] = zero;
                    break;
                case Instruction::fmRead:
                {
                    const int i = ins.input;
                    fmS[x][i] = V::sub(V::mul(fmB0[x][i], fmAmount[x][i]), V::mul(fmA1[x][i], fmS[x][i]));
                    fm[x] = V::add(fm[x], V::mul(V::mul(fmS[x][i], V::set1(fmDepth)), last[i]));
                    break;
                }
                case Instruction::render:
                {
                    F p = ins.withFm ? wrap<V>(V::add(phase[x], fm[x])) : wrap<V>(phase[x]);

                    F q = p;
                    if (!bypassMap[x])
                    {
                        const I moving = V::gti(depthRem[x], V::set1i(0));
                        depthRem[x] = V::selecti(moving, V::subi(depthRem[x], V::set1i(1)), depthRem[x]);
                        depthCur[x] =
                            V::select(V::castf(moving), V::add(depthCur[x], depthStep[x]), depthCur[x]);
                        const F d = V::select(V::castf(moving), depthCur[x], depthTarget[x]);
                        if (validMap[x])
                        {
                            I index = V::truncate(p);
                            index = V::selecti(V::gti(index, V::set1i(tableSize - 1)),
                                               V::set1i(tableSize - 1), index);
                            const F m = V::gather(st.map[x], index);
                            q = V::add(V::mul(d, m), V::mul(V::sub(one, d), p));
                            q = V::select(V::ge(q, zero), q, zero);
                            q = V::select(V::gt(q, V::set1(highestPosition)), V::set1(highestPosition), q);
                        }
                    }

                    const I i0 = V::truncate(q);
                    const F frac = V::sub(q, V::tofloat(i0));
                    // Entries i0 and i0 + 1 in one load per lane; the last entry's neighbour is the first.
                    const I isLast = V::eqi(i0, V::set1i(tableSize - 1));
                    F t0, t1;
                    V::gatherPair(st.table[x], V::selecti(isLast, V::set1i(tableSize - 2), i0), t0, t1);
                    t0 = V::select(V::castf(isLast), t1, t0);
                    t1 = V::select(V::castf(isLast), V::set1(st.table[x][0]), t1);
                    const F s = V::select(V::ge(frac, V::set1(epsilon)),
                                          V::add(t0, V::mul(V::sub(t1, t0), frac)), t0);

                    F e = env[x];
                    if (!sustained[x])
                    {
                        // Envelope: every stage's step, then each lane keeps its own stage's.
                        const F v = env[x];
                        const F level = sustainL[x];
                        const F isAttack = V::castf(V::eqi(stage[x], V::set1i(attack)));
                        const F isHold = V::castf(V::eqi(stage[x], V::set1i(hold)));
                        const F isDecay = V::castf(V::eqi(stage[x], V::set1i(decay)));
                        const F isSustain = V::castf(V::eqi(stage[x], V::set1i(sustain)));
                        F vA = V::add(v, V::mul(V::sub(V::set1(attackTarget), v), attackC[x]));
                        const F attackDone = V::gt(vA, one);
                        vA = V::select(attackDone, one, vA);
                        const I holdDone =
                            V::noti(V::gti(holdSamples[x], holdCount[x])); // holdCount >= holdSamples
                        const F vD = V::add(v, V::mul(V::sub(level, v), decayC[x]));
                        const F decayDone = V::eq(vD, level);
                        const F vS =
                            V::select(V::neq(v, level), V::add(v, V::mul(V::sub(level, v), followC[x])), v);
                        e = V::select(isAttack, vA, V::select(isDecay, vD, V::select(isSustain, vS, v)));
                        I st2 = stage[x];
                        st2 = V::selecti(V::casti(V::andf(isAttack, attackDone)), V::set1i(hold), st2);
                        st2 = V::selecti(V::andi(V::casti(isHold), holdDone), V::set1i(decay), st2);
                        st2 = V::selecti(V::casti(V::andf(isDecay, decayDone)), V::set1i(sustain), st2);
                        holdCount[x] =
                            V::selecti(V::casti(isHold), V::addi(holdCount[x], V::set1i(1)), holdCount[x]);
                        stage[x] = st2;
                        env[x] = e;
                    }
                    last[x] = V::mul(s, V::mul(e, V::set1(st.level[x])));

                    if (gliding[x])
                    {
                        const F next = glideTowards<V>(glideRatio[x], glideTarget[x], glideStep[x]);
                        gliding[x] = stillGliding<V>(glideRatio[x], next, glideTarget[x]);
                        glideRatio[x] = next;
                    }
                    increment[x] = V::mul(V::mul(V::mul(base[x], glideRatio[x]), bend), concert);
                    break;
                }
                case Instruction::advance:
                    phase[x] = wrap<V>(V::add(phase[x], increment[x]));
                    break;
                }
            }

            const bool lastStep = step == factor - 1;
            for (int k = 0; k < K; ++k)
            {
                if (!prog.mixed[k])
                {
                    if (lastStep)
                        V::store(&st.out[k][first + j][o], zero);
                    continue;
                }
                F xk = prog.audible[k] ? last[k] : zero;
                if (factor >= 2)
                {
                    const F y =
                        V::sub(V::sub(V::sub(V::sub(V::add(V::add(V::add(V::add(V::mul(db[k][0], xk),
                                                                                V::mul(db[k][1], dx[k][0])),
                                                                         V::mul(db[k][2], dx[k][1])),
                                                                  V::mul(db[k][3], dx[k][2])),
                                                           V::mul(db[k][4], dx[k][3])),
                                                    V::mul(da[k][1], dy[k][0])),
                                             V::mul(da[k][2], dy[k][1])),
                                      V::mul(da[k][3], dy[k][2])),
                               V::mul(da[k][4], dy[k][3]));
                    dx[k][3] = dx[k][2];
                    dx[k][2] = dx[k][1];
                    dx[k][1] = dx[k][0];
                    dx[k][0] = xk;
                    dy[k][3] = dy[k][2];
                    dy[k][2] = dy[k][1];
                    dy[k][1] = dy[k][0];
                    dy[k][0] = y;
                    xk = y;
                }
                if (lastStep)
                    V::store(&st.out[k][first + j][o], xk);
            }
        }
    }

    for (int k = 0; k < K; ++k)
    {
        V::store(&st.phase[k][o], phase[k]);
        V::store(&st.increment[k][o], increment[k]);
        V::store(&st.glideRatio[k][o], glideRatio[k]);
        V::store(&st.lastOutput[k][o], last[k]);
        V::store(&st.envValue[k][o], env[k]);
        V::storei(&st.envStage[k][o], stage[k]);
        V::storei(&st.holdCount[k][o], holdCount[k]);
        V::store(&st.depthCurrent[k][o], depthCur[k]);
        V::storei(&st.depthRemaining[k][o], depthRem[k]);
        for (int i = 0; i < K; ++i)
            V::store(&st.fmState[k][i][o], fmS[k][i]);
        for (int i = 0; i < 4; ++i)
        {
            V::store(&st.decX[k][i][o], dx[k][i]);
            V::store(&st.decY[k][i][o], dy[k][i]);
        }
    }
}

template <typename V>
void renderAll(State& st, const Program& prog, const float* pitchBend, const float* concertPitch, int first,
               int samples)
{
    for (int o = 0; o < st.lanes; o += V::width)
        renderChunk<V>(st, prog, pitchBend, concertPitch, first, samples, o);
}

// ---- one lane per operator ----

// What a lane whose table or map is `live` reads in table version v (the live one past the last version).
inline const float* tableVersion(const OpLaneState& st, int v, const float* live)
{
    if (v >= st.numVersions)
        return live;
    for (int i = 0; i < OpLaneState::numVersionSources; ++i)
        if (st.versionLive[i] == live)
            return st.versionSource[v][i];
    return live;
}

// Every lane's entries i and i + 1 from its own table (the last entry's neighbour is the first).
template <typename V>
[[gnu::always_inline]] inline void readTables(const float* const* tables, bool uniform, typename V::I i0,
                                              typename V::F firstEntries, typename V::F& t0,
                                              typename V::F& t1)
{
    using I = typename V::I;
    const I isLast = V::eqi(i0, V::set1i(tableSize - 1));
    const I at = V::selecti(isLast, V::set1i(tableSize - 2), i0);
    if (uniform)
        V::gatherPair(tables[0], at, t0, t1);
    else
        V::gatherPairLanes(tables, at, t0, t1);
    t0 = V::select(V::castf(isLast), t1, t0);
    t1 = V::select(V::castf(isLast), firstEntries, t1);
}

// The envelope coefficients of a vector of lanes.
template <typename V> struct EnvelopeLanes
{
    using F = typename V::F;
    using I = typename V::I;
    F attackC, decayC, followC, sustainL, releaseC, releaseS, releaseRuns;
    I holdSamples;

    EnvelopeLanes(const OpLaneState& st, int o)
        : attackC(V::load(&st.attackCoefficient[o])), decayC(V::load(&st.decayCoefficient[o])),
          followC(V::load(&st.followCoefficient[o])), sustainL(V::load(&st.sustainLevel[o])),
          releaseC(V::load(&st.releaseCoefficient[o])), releaseS(V::load(&st.releaseStart[o])),
          releaseRuns(V::castf(V::loadi(&st.releaseRuns[o]))), holdSamples(V::loadi(&st.holdSamples[o]))
    {
    }
};

// One envelope tick of every lane: every stage's step, then each lane keeps its own stage's. Returns the
// new value and moves stage and holdCount on.
template <typename V>
[[gnu::always_inline]] inline typename V::F envelopeTick(const EnvelopeLanes<V>& c, typename V::F v,
                                                         typename V::I& stage, typename V::I& holdCount)
{
    using F = typename V::F;
    using I = typename V::I;
    const F zero = V::set1(0.0f);
    const F one = V::set1(1.0f);
    const F isAttack = V::castf(V::eqi(stage, V::set1i(attackStage)));
    const F isHold = V::castf(V::eqi(stage, V::set1i(holdStage)));
    const F isDecay = V::castf(V::eqi(stage, V::set1i(decayStage)));
    const F isSustain = V::castf(V::eqi(stage, V::set1i(sustainStage)));
    const F isRelease = V::castf(V::eqi(stage, V::set1i(releaseStage)));
    F vA = V::add(v, V::mul(V::sub(V::set1(attackTarget), v), c.attackC));
    const F attackDone = V::gt(vA, one);
    vA = V::select(attackDone, one, vA);
    const I holdDone = V::noti(V::gti(c.holdSamples, holdCount)); // holdCount >= holdSamples
    const F vD = V::add(v, V::mul(V::sub(c.sustainL, v), c.decayC));
    const F decayDone = V::eq(vD, c.sustainL);
    const F vS = V::select(V::neq(v, c.sustainL), V::add(v, V::mul(V::sub(c.sustainL, v), c.followC)), v);
    const F vR = V::select(
        V::andf(c.releaseRuns, V::gt(v, zero)),
        V::sub(v, V::mul(V::mul(V::add(v, V::set1(releaseUndershoot)), c.releaseC), c.releaseS)), v);
    const F e = V::select(isAttack, vA,
                          V::select(isDecay, vD, V::select(isSustain, vS, V::select(isRelease, vR, v))));
    I nextStage = stage;
    nextStage = V::selecti(V::casti(V::andf(isAttack, attackDone)), V::set1i(holdStage), nextStage);
    nextStage = V::selecti(V::andi(V::casti(isHold), holdDone), V::set1i(decayStage), nextStage);
    nextStage = V::selecti(V::casti(V::andf(isDecay, decayDone)), V::set1i(sustainStage), nextStage);
    holdCount = V::selecti(V::casti(isHold), V::addi(holdCount, V::set1i(1)), holdCount);
    stage = nextStage;
    return e;
}

// True when a tick changes no lane's envelope (its value to the bit, its stage, its hold count): every
// later tick then changes nothing either. A value the rounding keeps one step short of its level stays
// there for good.
template <typename V> [[gnu::always_inline]] inline bool envelopesRest(const OpLaneState& st, int o)
{
    using F = typename V::F;
    using I = typename V::I;
    const F v = V::load(&st.envValue[o]);
    const I stage = V::loadi(&st.envStage[o]);
    const I holdCount = V::loadi(&st.holdCount[o]);
    I nextStage = stage, nextHold = holdCount;
    const F e = envelopeTick<V>(EnvelopeLanes<V>(st, o), v, nextStage, nextHold);
    return V::movemaski(V::andi(V::andi(V::eqi(V::casti(e), V::casti(v)), V::eqi(nextStage, stage)),
                                V::eqi(nextHold, holdCount))) == V::allLanes;
}

// The general envelope of a vector of lanes, with what each lane's stage asks of a tick worked out when a
// stage changes (rarely) rather than every tick: attack, decay and sustain take the same step towards a
// target of their own with a coefficient of their own, hold and release only where a lane holds or
// releases. Each lane computes what envelopeTick computes, operation for operation.
template <typename V> struct EnvelopeStages
{
    using F = typename V::F;
    using I = typename V::I;
    F target, coefficient, isAttack, isDecay, stepping, isSustain, isHold, runsRelease;
    bool anyHold = false, anyRelease = false;

    void plan(const EnvelopeLanes<V>& c, typename V::I stage)
    {
        isAttack = V::castf(V::eqi(stage, V::set1i(attackStage)));
        isDecay = V::castf(V::eqi(stage, V::set1i(decayStage)));
        isSustain = V::castf(V::eqi(stage, V::set1i(sustainStage)));
        isHold = V::castf(V::eqi(stage, V::set1i(holdStage)));
        const F isRelease = V::castf(V::eqi(stage, V::set1i(releaseStage)));
        stepping = V::orf(isAttack, isDecay);
        target = V::select(isAttack, V::set1(attackTarget), c.sustainL);
        coefficient = V::select(isAttack, c.attackC, V::select(isDecay, c.decayC, c.followC));
        runsRelease = V::andf(isRelease, c.releaseRuns);
        anyHold = V::movemask(isHold) != 0;
        anyRelease = V::movemask(runsRelease) != 0;
    }

    [[gnu::always_inline]] F tick(const EnvelopeLanes<V>& c, F v, I& stage, I& holdCount)
    {
        const F one = V::set1(1.0f);
        const F step = V::add(v, V::mul(V::sub(target, v), coefficient));
        const F attackDone = V::andf(isAttack, V::gt(step, one));
        const F decayDone = V::andf(isDecay, V::eq(step, c.sustainL));
        F e = V::select(V::orf(stepping, V::andf(isSustain, V::neq(v, c.sustainL))), step, v);
        e = V::select(attackDone, one, e);
        if (anyRelease)
            e = V::select(
                V::andf(runsRelease, V::gt(v, V::set1(0.0f))),
                V::sub(v, V::mul(V::mul(V::add(v, V::set1(releaseUndershoot)), c.releaseC), c.releaseS)), e);
        F changes = V::orf(attackDone, decayDone);
        F holdDone = V::set1(0.0f);
        if (anyHold)
        {
            holdDone = V::andf(isHold, V::castf(V::noti(V::gti(c.holdSamples, holdCount))));
            holdCount = V::selecti(V::casti(isHold), V::addi(holdCount, V::set1i(1)), holdCount);
            changes = V::orf(changes, holdDone);
        }
        if (V::movemask(changes) != 0)
        {
            stage = V::selecti(V::casti(attackDone), V::set1i(holdStage), stage);
            stage = V::selecti(V::casti(holdDone), V::set1i(decayStage), stage);
            stage = V::selecti(V::casti(decayDone), V::set1i(sustainStage), stage);
            plan(c, stage);
        }
        return e;
    }
};

// `inputs`: room for the modulation inputs the lanes read (0: none), packed in input order. `noiseOnly`:
// every lane plays noise, whose draws replace what the table would give: neither table nor map is read.
template <typename V, bool decimate, int inputs, bool withMap, bool generalEnvelope, bool noiseOnly = false>
void renderOpVector(OpLaneState& st, int o, int sample, int samples)
{
    constexpr bool withFm = inputs > 0;
    constexpr int slots = withFm ? inputs : 1;
    using F = typename V::F;
    using I = typename V::I;
    constexpr int K = numOperators;

    F phase = V::load(&st.phase[o]);
    const F base = V::load(&st.baseIncrement[o]);
    F glideRatio = V::load(&st.glideRatio[o]);
    const F glideStep = V::load(&st.glideStep[o]);
    const F glideTarget = V::load(&st.glideTarget[o]);
    F last = V::load(&st.lastOutput[o]);
    F env = V::load(&st.envValue[o]);
    const EnvelopeLanes<V> envelope(st, o);
    I stage = V::loadi(&st.envStage[o]);
    I holdCount = V::loadi(&st.holdCount[o]);
    EnvelopeStages<V> stages;
    if constexpr (generalEnvelope)
        stages.plan(envelope, stage);
    F depthCur = V::load(&st.depthCurrent[o]);
    const F depthTarget = V::load(&st.depthTarget[o]);
    const F depthStep = V::load(&st.depthStep[o]);
    I depthRem = V::loadi(&st.depthRemaining[o]);
    const F mapValid = V::castf(V::loadi(&st.mapValid[o]));
    const F audible = V::castf(V::loadi(&st.audible[o]));
    const I noise = V::loadi(&st.noise[o]);
    const I notNoise = V::noti(noise);

    // Only the inputs in use take registers. An input whose smoother has come to rest (a step changes no
    // lane's value) keeps its scaled amount from one step to the next.
    F fmS[slots], fmAmount[slots], fmB0[slots], fmA1[slots], fmEnabled[slots], fmSelf[slots], scaled[slots];
    I fmSource[slots];
    int input[slots] = {};
    bool used[slots] = {}, fromOthers[slots] = {}, anySelf[slots] = {}, inRow[slots] = {},
         smoothing[slots] = {}, everyLane[slots] = {};
    int rowStart[slots] = {};
    if constexpr (withFm)
    {
        for (int s = 0; s < slots; ++s)
        {
            fmS[s] = fmAmount[s] = fmB0[s] = fmA1[s] = fmEnabled[s] = fmSelf[s] = scaled[s] = V::set1(0.0f);
            fmSource[s] = V::set1i(0);
        }
        int n = 0;
        for (int i = 0; i < K && n < slots; ++i)
        {
            const F enabled = V::castf(V::loadi(&st.fmEnabled[i][o]));
            if (V::movemask(enabled) == 0)
                continue;
            const int s = n++;
            input[s] = i;
            used[s] = true;
            fmEnabled[s] = enabled;
            fmSelf[s] = V::castf(V::loadi(&st.fmSelf[i][o]));
            fmSource[s] = V::loadi(&st.fmSource[i][o]);
            fmS[s] = V::load(&st.fmState[i][o]);
            fmAmount[s] = V::load(&st.fmAmount[i][o]);
            fmB0[s] = V::load(&st.fmB0[i][o]);
            fmA1[s] = V::load(&st.fmA1[i][o]);
            fromOthers[s] = V::movemask(V::andf(enabled, V::notf(fmSelf[s]))) != 0;
            anySelf[s] = V::movemask(fmSelf[s]) != 0;
            everyLane[s] = V::movemask(enabled) == V::allLanes;
            const F stepped = V::sub(V::mul(fmB0[s], fmAmount[s]), V::mul(fmA1[s], fmS[s]));
            smoothing[s] = V::movemaski(V::andi(V::casti(enabled),
                                                V::noti(V::eqi(V::casti(stepped), V::casti(fmS[s]))))) != 0;
            scaled[s] = V::mul(fmS[s], V::set1(fmDepth));
            // Sources side by side in the row (the same operator of voices in the same order): one load.
            alignas(32) int32_t source[V::width];
            V::storei(source, fmSource[s]);
            rowStart[s] = source[0];
            inRow[s] = true;
            for (int l = 1; l < V::width; ++l)
                inRow[s] = inRow[s] && source[l] == source[0] + l;
        }
    }

    // The tables and maps the lanes read, version by version: a run that goes on over table steps taken
    // ahead reads each step's tables from the rows it covers (the live ones after the last).
    const float* tables[V::width];
    const float* maps[V::width];
    // Lanes that read one table and one map (the same operator of several voices) look their version up
    // once.
    bool uniform = true;
    for (int l = 1; l < V::width; ++l)
        uniform = uniform && st.table[o + l] == st.table[o] && st.map[o + l] == st.map[o];
    F firstEntries;
    int version = 0;
    while (version < st.numVersions && st.versionEnd[version] <= sample)
        ++version;
    const auto readVersion = [&]
    {
        if (uniform)
        {
            tables[0] = tableVersion(st, version, st.table[o]);
            maps[0] = tableVersion(st, version, st.map[o]);
            firstEntries = V::set1(tables[0][0]);
            return;
        }
        alignas(32) float first[V::width];
        for (int l = 0; l < V::width; ++l)
        {
            tables[l] = tableVersion(st, version, st.table[o + l]);
            maps[l] = tableVersion(st, version, st.map[o + l]);
            first[l] = tables[l][0];
        }
        firstEntries = V::load(first);
    };
    readVersion();
    const bool anyNoise = V::movemaski(noise) != 0;

    const F bend = V::set1(st.pitchBend);
    const F concert = V::set1(st.concertPitch);
    const F levelV = V::set1(st.level);
    const F zero = V::set1(0.0f);
    const F one = V::set1(1.0f);
    bool gliding = V::movemask(V::neq(glideRatio, glideTarget)) != 0;
    // Without modulation a step reads its phase wrapped: the step before left it so, and the wrap changes
    // nothing inside the table. Only the phase as loaded may lie outside.
    [[maybe_unused]] F wrappedPhase = wrap<V>(phase);
    // Every step works the increment out again from the same values: while nothing glides, once is enough.
    F increment = V::mul(V::mul(V::mul(base, glideRatio), bend), concert);

    // One loop over the run's steps: a loop per engine sample would set its steps up again each sample.
    const int factor = st.factor;
    const int rows = samples * factor;
    [[maybe_unused]] int j = 0, step = 0;
    for (int row = 0;; readVersion())
    {
        // Noise reads no table: its rows run in one span.
        const int spanEnd = !noiseOnly && version < st.numVersions
                                ? std::min(rows, (st.versionEnd[version++] - sample) * factor)
                                : rows;
        for (; row < spanEnd; ++row)
        {
            F p;
            if constexpr (withFm)
            {
                F fm = zero;
                for (int i = 0; i < slots; ++i)
                {
                    if (!used[i])
                        continue;
                    F source = last;
                    if (fromOthers[i])
                    {
                        const F others = inRow[i] ? V::loadu(&st.fmBuffer[row][rowStart[i]])
                                                  : V::gatherRow(st.fmBuffer[row], fmSource[i]);
                        source = anySelf[i] ? V::select(fmSelf[i], last, others) : others;
                    }
                    if (smoothing[i])
                    {
                        const F stepped = V::sub(V::mul(fmB0[i], fmAmount[i]), V::mul(fmA1[i], fmS[i]));
                        fmS[i] = V::select(fmEnabled[i], stepped, fmS[i]);
                        scaled[i] = V::mul(fmS[i], V::set1(fmDepth));
                    }
                    const F sum = V::add(fm, V::mul(scaled[i], source));
                    fm = everyLane[i] ? sum : V::select(fmEnabled[i], sum, fm);
                }
                p = wrap<V>(V::add(phase, fm));
            }
            else
                p = wrappedPhase;

            F s;
            if constexpr (noiseOnly)
                s = V::load(&st.noiseValues[row][o]);
            else
            {
                F q = p;
                if constexpr (withMap)
                {
                    const I moving = V::andi(V::gti(depthRem, V::set1i(0)), notNoise);
                    depthRem = V::selecti(moving, V::subi(depthRem, V::set1i(1)), depthRem);
                    depthCur = V::select(V::castf(moving), V::add(depthCur, depthStep), depthCur);
                    const F d = V::select(V::castf(moving), depthCur, depthTarget);
                    // A depth resting at 0 maps every position to itself: those lanes do not read the map.
                    const F reads = V::andf(mapValid, V::orf(V::castf(moving), V::neq(depthTarget, zero)));
                    I index = V::truncate(p);
                    index =
                        V::selecti(V::gti(index, V::set1i(tableSize - 1)), V::set1i(tableSize - 1), index);
                    const F m = uniform ? V::gather(maps[0], index) : V::gatherLanes(maps, index);
                    F mq = V::add(V::mul(d, m), V::mul(V::sub(one, d), p));
                    mq = V::select(V::ge(mq, zero), mq, zero);
                    mq = V::select(V::gt(mq, V::set1(highestPosition)), V::set1(highestPosition), mq);
                    q = V::select(reads, mq, p);
                }

                const I i0 = V::truncate(q);
                const F frac = V::sub(q, V::tofloat(i0));
                F t0, t1;
                readTables<V>(tables, uniform, i0, firstEntries, t0, t1);
                s = V::select(V::ge(frac, V::set1(epsilon)), V::add(t0, V::mul(V::sub(t1, t0), frac)), t0);
                if (anyNoise)
                    s = V::select(V::castf(noise), V::load(&st.noiseValues[row][o]), s);
            }

            F e = env;
            if constexpr (generalEnvelope)
            {
                e = stages.tick(envelope, env, stage, holdCount);
                env = e;
            }
            last = V::mul(s, V::mul(e, levelV));
            V::store(&st.fmBuffer[row][o], last);

            if (gliding)
            {
                const F next = glideTowards<V>(glideRatio, glideTarget, glideStep);
                gliding = stillGliding<V>(glideRatio, next, glideTarget);
                glideRatio = next;
                increment = V::mul(V::mul(V::mul(base, glideRatio), bend), concert);
            }
            phase = wrap<V>(V::add(phase, increment));
            wrappedPhase = phase;

            // The decimators run over the whole run afterwards, from fmBuffer.
            if constexpr (!decimate)
                if (++step == factor)
                {
                    V::store(&st.out[sample + j][o], V::andf(audible, last));
                    step = 0;
                    ++j;
                }
        }
        if (row >= rows)
            break;
    }

    V::store(&st.phase[o], phase);
    V::store(&st.increment[o], increment);
    V::store(&st.glideRatio[o], glideRatio);
    V::store(&st.lastOutput[o], last);
    V::store(&st.envValue[o], env);
    V::storei(&st.envStage[o], stage);
    V::storei(&st.holdCount[o], holdCount);
    V::store(&st.depthCurrent[o], depthCur);
    V::storei(&st.depthRemaining[o], depthRem);
    if constexpr (withFm)
        for (int i = 0; i < slots; ++i)
            if (used[i])
                V::store(&st.fmState[input[i]][o], fmS[i]);
}

// The decimators of a vector of lanes over a run: every step's output (in fmBuffer) through the lowpass,
// each engine sample's last to out. Apart from the operators' loop, its state stays in registers.
// `pass` only tells instantiations apart: the decimators of a pass of their own (decimateOpLanes) are
// not the ones renderOpLanes calls, so those stay inlined there.
template <typename V, int fixedFactor, bool partlyMixed, int pass = 0>
void decimateLanes(OpLaneState& st, int o, int sample, int samples)
{
    using F = typename V::F;
    const int factor = fixedFactor > 0 ? fixedFactor : st.factor;
    const F audible = V::castf(V::loadi(&st.audible[o]));
    // Lanes that only modulate others keep their decimators as they are.
    const F mixed = V::castf(V::loadi(&st.mixed[o]));
    F dx0 = V::load(&st.decX[0][o]), dx1 = V::load(&st.decX[1][o]), dx2 = V::load(&st.decX[2][o]),
      dx3 = V::load(&st.decX[3][o]);
    F dy0 = V::load(&st.decY[0][o]), dy1 = V::load(&st.decY[1][o]), dy2 = V::load(&st.decY[2][o]),
      dy3 = V::load(&st.decY[3][o]);
    const F b0 = V::set1(st.decB[0]), b1 = V::set1(st.decB[1]), b2 = V::set1(st.decB[2]),
            b3 = V::set1(st.decB[3]), b4 = V::set1(st.decB[4]);
    const F a1 = V::set1(st.decA[1]), a2 = V::set1(st.decA[2]), a3 = V::set1(st.decA[3]),
            a4 = V::set1(st.decA[4]);
    int row = 0;
    for (int j = 0; j < samples; ++j)
    {
        F y = V::set1(0.0f);
        for (int step = 0; step < factor; ++step, ++row)
        {
            const F x = V::andf(audible, V::load(&st.fmBuffer[row][o]));
            y = V::sub(V::sub(V::sub(V::sub(V::add(V::add(V::add(V::add(V::mul(b0, x), V::mul(b1, dx0)),
                                                                 V::mul(b2, dx1)),
                                                          V::mul(b3, dx2)),
                                                   V::mul(b4, dx3)),
                                            V::mul(a1, dy0)),
                                     V::mul(a2, dy1)),
                              V::mul(a3, dy2)),
                       V::mul(a4, dy3));
            if constexpr (partlyMixed)
            {
                dx3 = V::select(mixed, dx2, dx3);
                dx2 = V::select(mixed, dx1, dx2);
                dx1 = V::select(mixed, dx0, dx1);
                dx0 = V::select(mixed, x, dx0);
                dy3 = V::select(mixed, dy2, dy3);
                dy2 = V::select(mixed, dy1, dy2);
                dy1 = V::select(mixed, dy0, dy1);
                dy0 = V::select(mixed, y, dy0);
            }
            else
            {
                dx3 = dx2;
                dx2 = dx1;
                dx1 = dx0;
                dx0 = x;
                dy3 = dy2;
                dy2 = dy1;
                dy1 = dy0;
                dy0 = y;
            }
        }
        V::store(&st.out[sample + j][o], y);
    }
    V::store(&st.decX[0][o], dx0);
    V::store(&st.decX[1][o], dx1);
    V::store(&st.decX[2][o], dx2);
    V::store(&st.decX[3][o], dx3);
    V::store(&st.decY[0][o], dy0);
    V::store(&st.decY[1][o], dy1);
    V::store(&st.decY[2][o], dy2);
    V::store(&st.decY[3][o], dy3);
}

template <typename V, bool partlyMixed, int pass = 0>
void decimateLanesAt(OpLaneState& st, int o, int sample, int samples)
{
    if (st.factor == 2)
        decimateLanes<V, 2, partlyMixed, pass>(st, o, sample, samples);
    else if (st.factor == 4)
        decimateLanes<V, 4, partlyMixed, pass>(st, o, sample, samples);
    else
        decimateLanes<V, 0, partlyMixed, pass>(st, o, sample, samples);
}

template <typename V, bool decimate, int inputs>
void renderOpVectorAs(OpLaneState& st, int o, int sample, int samples, bool withMap, bool general)
{
    if (withMap)
    {
        if (general)
            renderOpVector<V, decimate, inputs, true, true>(st, o, sample, samples);
        else
            renderOpVector<V, decimate, inputs, true, false>(st, o, sample, samples);
    }
    else if (general)
        renderOpVector<V, decimate, inputs, false, true>(st, o, sample, samples);
    else
        renderOpVector<V, decimate, inputs, false, false>(st, o, sample, samples);
}

// Vectors that read modulation inputs, by how many they read.
template <typename V, bool decimate>
[[gnu::noinline]] void renderOpVectorWithFm(OpLaneState& st, int o, int sample, int samples, int inputs,
                                            bool withMap, bool general)
{
    if (inputs == 1)
        renderOpVectorAs<V, decimate, 1>(st, o, sample, samples, withMap, general);
    else if (inputs == 2)
        renderOpVectorAs<V, decimate, 2>(st, o, sample, samples, withMap, general);
    else
        renderOpVectorAs<V, decimate, 4>(st, o, sample, samples, withMap, general);
}

// Vectors whose every lane plays noise, without modulation inputs (their depth ramps stand: no map).
template <typename V, bool decimate>
[[gnu::noinline]] void renderNoiseVector(OpLaneState& st, int o, int sample, int samples, bool general)
{
    if (general)
        renderOpVector<V, decimate, 0, false, true, true>(st, o, sample, samples);
    else
        renderOpVector<V, decimate, 0, false, false, true>(st, o, sample, samples);
}

template <typename V, bool decimate>
void renderOpVectorWith(OpLaneState& st, int o, int sample, int samples, int inputs, bool withMap,
                        bool general, bool noiseOnly)
{
    if (noiseOnly)
        renderNoiseVector<V, decimate>(st, o, sample, samples, general);
    else if (inputs == 0)
        renderOpVectorAs<V, decimate, 0>(st, o, sample, samples, withMap, general);
    else
        renderOpVectorWithFm<V, decimate>(st, o, sample, samples, inputs, withMap, general);
}

// The operators of lanes first .. first + count - 1; with `decimateToo`, each vector's decimators run
// after it, else decimateOpLanes runs them later (once every lane of the run's rows is rendered).
template <typename V, bool decimateToo>
void renderOpLanes(OpLaneState& st, int firstLane, int count, int sample, int samples)
{
    using F = typename V::F;
    using I = typename V::I;
    for (int o = firstLane; o < firstLane + count; o += V::width)
    {
        int inputs = 0;
        for (int i = 0; i < numOperators; ++i)
            if (V::movemaski(V::loadi(&st.fmEnabled[i][o])) != 0)
                ++inputs;
        // A depth resting at 0 is not read; noise reads no map.
        const I notNoise = V::noti(V::loadi(&st.noise[o]));
        const F movesOrReads = V::orf(V::castf(V::gti(V::loadi(&st.depthRemaining[o]), V::set1i(0))),
                                      V::neq(V::load(&st.depthTarget[o]), V::set1(0.0f)));
        const bool withMap = V::movemask(V::andf(movesOrReads, V::castf(notNoise))) != 0;
        const bool noiseOnly = inputs == 0 && V::movemaski(notNoise) == 0;
        const bool general = !envelopesRest<V>(st, o);
        const bool decimate = st.factor >= 2 && V::movemaski(V::loadi(&st.mixed[o])) != 0;
        if (decimate)
        {
            renderOpVectorWith<V, true>(st, o, sample, samples, inputs, withMap, general, noiseOnly);
            if constexpr (decimateToo)
            {
                if (V::movemaski(V::loadi(&st.mixed[o])) != V::allLanes)
                    decimateLanesAt<V, true>(st, o, sample, samples);
                else
                    decimateLanesAt<V, false>(st, o, sample, samples);
            }
        }
        else
            renderOpVectorWith<V, false>(st, o, sample, samples, inputs, withMap, general, noiseOnly);
    }
}

// The decimators of lanes first .. first + count - 1 over the run the lanes rendered last.
template <typename V> void decimateOpLanes(OpLaneState& st, int firstLane, int count, int sample, int samples)
{
    if (st.factor < 2)
        return;
    for (int o = firstLane; o < firstLane + count; o += V::width)
    {
        const int mixed = V::movemaski(V::loadi(&st.mixed[o]));
        if (mixed == V::allLanes)
            decimateLanesAt<V, false, 1>(st, o, sample, samples);
        else if (mixed != 0)
            decimateLanesAt<V, true, 1>(st, o, sample, samples);
    }
}
} // namespace
} // namespace operator_lanes
