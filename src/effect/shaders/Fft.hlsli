// A radix-2 FFT of one line in group-shared memory, for thread groups of `threads` threads along
// x: few of them, as the software driver switches between its vectors of invocations at every
// barrier. Forward passes run decimation-in-frequency (natural order in, bit-reversed out) and the
// inverse runs decimation-in-time (bit-reversed in, natural out), so no pass reorders anything; a
// kernel spectrum multiplied in between is stored in the same bit-reversed order.
// Up to `fusedStages` consecutive stages run as one pass: each thread takes the values a block of
// those stages mixes into registers and does their butterflies there, with the twiddles and in
// the order the stages one at a time would, so the shared memory is read and written once per
// block instead of once per stage.
static const uint threads = 8;
static const uint fusedStages = 3;
static const uint fusedValues = 8;
static const float pi = 3.14159265358979;
groupshared float2 values[2048];

float2 times(float2 a, float2 b)
{
    return float2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x);
}

// exp(-2πi m / n), worked out where a butterfly needs it: the software driver reads shared
// memory lane by lane, which costs more than the sine and cosine.
float2 root(uint m, uint n)
{
    float angle = -2 * pi * float(m) / float(n);
    return float2(cos(angle), sin(angle));
}

// The stages of spans low << (count - 1) down to low (forward) or low up to low << (count - 1)
// (inverse): block g holds the values offset + base + m · low, m < 2^count, where base keeps g's
// bits below low and leaves the count bits above them clear. The blocks first, first + step, ...
// below n / 2^count are this thread's. Callers pass count as a constant: the software driver
// keeps v in registers only while every index into it is one, and spills it to memory read lane
// by lane otherwise (a forward pass with a varying count cost three inverse ones).
void fusedPass(uint n, uint offset, uint first, uint step, uint low, uint count, bool inverted)
{
    uint size = 1u << count;
    for (uint g = first; g < n / size; g += step) {
        uint below = g & (low - 1);
        uint base = ((g - below) << count) + below;
        float2 v[fusedValues];
        [unroll] for (uint m = 0; m < fusedValues; ++m) {
            if (m < size) {
                v[m] = values[offset + base + m * low];
            }
        }
        [unroll] for (uint s = 0; s < fusedStages; ++s) {
            if (s < count) {
                uint t = inverted ? s : count - 1 - s;
                uint stride = 1u << t;
                uint span = low << t;
                // Value m's place in its span is below + (m's bits under stride) · low.
                float2 twiddles[fusedValues / 2];
                [unroll] for (uint r = 0; r < fusedValues / 2; ++r) {
                    if (r < stride) {
                        twiddles[r] = root((below + r * low) * (n / (2 * span)), n);
                    }
                }
                [unroll] for (uint m = 0; m < fusedValues; ++m) {
                    if (m < size && (m & stride) == 0) {
                        float2 w = twiddles[m & (stride - 1)];
                        float2 a = v[m];
                        if (inverted) {
                            float2 b = times(v[m + stride], float2(w.x, -w.y));
                            v[m] = a + b;
                            v[m + stride] = a - b;
                        } else {
                            float2 b = v[m + stride];
                            v[m] = a + b;
                            v[m + stride] = times(a - b, w);
                        }
                    }
                }
            }
        }
        [unroll] for (uint m = 0; m < fusedValues; ++m) {
            if (m < size) {
                values[offset + base + m * low] = v[m];
            }
        }
    }
}

// The passes of one line, values[offset .. offset + n), shared by the group's threads (step
// threads) or one thread's own (step 1, no barriers: alone). Forward runs the spans from n / 2
// down, whole blocks of fusedStages first and the one or two stages left last; the inverse runs
// them up, the stages left first. Any grouping does the same butterflies with the same twiddles.
void forwardPasses(uint n, uint offset, uint first, uint step, bool alone)
{
    uint stages = firstbithigh(n);
    while (stages >= fusedStages) {
        stages -= fusedStages;
        if (!alone) {
            GroupMemoryBarrierWithGroupSync();
        }
        fusedPass(n, offset, first, step, 1u << stages, fusedStages, false);
    }
    if (!alone) {
        GroupMemoryBarrierWithGroupSync();
    }
    if (stages == 2) {
        fusedPass(n, offset, first, step, 1, 2, false);
    } else if (stages == 1) {
        fusedPass(n, offset, first, step, 1, 1, false);
    }
    if (!alone) {
        GroupMemoryBarrierWithGroupSync();
    }
}

void inversePasses(uint n, uint offset, uint first, uint step, bool alone)
{
    uint stages = firstbithigh(n);
    uint rest = stages % fusedStages;
    if (!alone) {
        GroupMemoryBarrierWithGroupSync();
    }
    if (rest == 2) {
        fusedPass(n, offset, first, step, 1, 2, true);
    } else if (rest == 1) {
        fusedPass(n, offset, first, step, 1, 1, true);
    }
    for (uint low = 1u << rest; low < n; low <<= fusedStages) {
        if (!alone) {
            GroupMemoryBarrierWithGroupSync();
        }
        fusedPass(n, offset, first, step, low, fusedStages, true);
    }
    if (!alone) {
        GroupMemoryBarrierWithGroupSync();
    }
}

// Forward, natural order in, bit-reversed out.
void forward(uint n, uint thread)
{
    forwardPasses(n, 0, thread, threads, false);
}

// Inverse without the 1 / n, bit-reversed in, natural out.
void inverse(uint n, uint thread)
{
    inversePasses(n, 0, thread, threads, false);
}

// The transforms of one thread's own line, values[base .. base + n), for groups whose threads
// each take a line.
void forwardAlone(uint n, uint base)
{
    forwardPasses(n, base, 0, 1, true);
}

void inverseAlone(uint n, uint base)
{
    inversePasses(n, base, 0, 1, true);
}
