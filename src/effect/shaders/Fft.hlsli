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

// exp(-2πi m / n) for m < n / 2, worked out once a transform instead of once a butterfly.
groupshared float2 roots[1024];

void fillRoots(uint n, uint thread)
{
    for (uint m = thread; m < n / 2; m += threads) {
        float angle = -2 * pi * float(m) / float(n);
        roots[m] = float2(cos(angle), sin(angle));
    }
}

// The stages of spans low << (count - 1) down to low (forward) or low up to low << (count - 1)
// (inverse): block g holds the values base + m · low, m < 2^count, where base keeps g's bits
// below low and leaves the count bits above them clear.
void fusedPass(uint n, uint thread, uint low, uint count, bool inverted)
{
    uint size = 1u << count;
    for (uint g = thread; g < n / size; g += threads) {
        uint below = g & (low - 1);
        uint base = ((g - below) << count) + below;
        float2 v[fusedValues];
        [unroll] for (uint m = 0; m < fusedValues; ++m) {
            if (m < size) {
                v[m] = values[base + m * low];
            }
        }
        [unroll] for (uint s = 0; s < fusedStages; ++s) {
            if (s < count) {
                uint t = inverted ? s : count - 1 - s;
                uint stride = 1u << t;
                uint span = low << t;
                [unroll] for (uint m = 0; m < fusedValues; ++m) {
                    if (m < size && (m & stride) == 0) {
                        uint j = (base + m * low) & (span - 1);
                        float2 w = roots[j * (n / (2 * span))];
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
                values[base + m * low] = v[m];
            }
        }
    }
}

// Forward, natural order in, bit-reversed out.
void forward(uint n, uint thread)
{
    fillRoots(n, thread);
    uint stages = firstbithigh(n);
    while (stages > 0) {
        uint count = min(stages, fusedStages);
        stages -= count;
        GroupMemoryBarrierWithGroupSync();
        fusedPass(n, thread, 1u << stages, count, false);
    }
    GroupMemoryBarrierWithGroupSync();
}

// Inverse without the 1 / n, bit-reversed in, natural out.
void inverse(uint n, uint thread)
{
    fillRoots(n, thread);
    uint stages = firstbithigh(n);
    uint low = 1;
    while (stages > 0) {
        uint count = min(stages, fusedStages);
        stages -= count;
        GroupMemoryBarrierWithGroupSync();
        fusedPass(n, thread, low, count, true);
        low <<= count;
    }
    GroupMemoryBarrierWithGroupSync();
}

// The transforms of one thread's own line, values[base .. base + n), for groups whose threads
// each take a line: no barrier between the stages. The roots are filled beforehand.
void forwardAlone(uint n, uint base)
{
    for (uint span = n / 2; span >= 1; span /= 2) {
        for (uint k = 0; k < n / 2; ++k) {
            uint j = k & (span - 1);
            uint i = base + ((k - j) << 1) + j;
            float2 a = values[i];
            float2 b = values[i + span];
            values[i] = a + b;
            values[i + span] = times(a - b, roots[j * (n / (2 * span))]);
        }
    }
}

void inverseAlone(uint n, uint base)
{
    for (uint span = 1; span < n; span *= 2) {
        for (uint k = 0; k < n / 2; ++k) {
            uint j = k & (span - 1);
            uint i = base + ((k - j) << 1) + j;
            float2 a = values[i];
            float2 w = roots[j * (n / (2 * span))];
            float2 b = times(values[i + span], float2(w.x, -w.y));
            values[i] = a + b;
            values[i + span] = a - b;
        }
    }
}
