// A radix-2 FFT of one line in group-shared memory, for thread groups of `threads` threads along
// x: few of them, as the software driver switches between its vectors of invocations at every
// barrier. Forward passes run decimation-in-frequency (natural order in, bit-reversed out) and the
// inverse runs decimation-in-time (bit-reversed in, natural out), so no pass reorders anything; a
// kernel spectrum multiplied in between is stored in the same bit-reversed order.
static const uint threads = 8;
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

// Forward, natural order in, bit-reversed out.
void forward(uint n, uint thread)
{
    fillRoots(n, thread);
    for (uint span = n / 2; span >= 1; span /= 2) {
        GroupMemoryBarrierWithGroupSync();
        for (uint k = thread; k < n / 2; k += threads) {
            uint j = k & (span - 1);
            uint i = ((k - j) << 1) + j;
            float2 a = values[i];
            float2 b = values[i + span];
            values[i] = a + b;
            values[i + span] = times(a - b, roots[j * (n / (2 * span))]);
        }
    }
    GroupMemoryBarrierWithGroupSync();
}

// Inverse without the 1 / n, bit-reversed in, natural out.
void inverse(uint n, uint thread)
{
    fillRoots(n, thread);
    for (uint span = 1; span < n; span *= 2) {
        GroupMemoryBarrierWithGroupSync();
        for (uint k = thread; k < n / 2; k += threads) {
            uint j = k & (span - 1);
            uint i = ((k - j) << 1) + j;
            float2 a = values[i];
            float2 w = roots[j * (n / (2 * span))];
            float2 b = times(values[i + span], float2(w.x, -w.y));
            values[i] = a + b;
            values[i + span] = a - b;
        }
    }
    GroupMemoryBarrierWithGroupSync();
}
