// グロー's long streaks at a cost flat in their length: each thread walks one digital line of the
// canvas along the streak (a texel a step along the major axis, the minor one rounded from the
// slope) and slides the streak's weights along it as running moments, so that a step reads three
// light texels whatever the length. The weights on either side of a texel are cubics of the
// distance: sum over the window of d^k · light for k = 0..3 is kept per side, and moving one texel
// re-bases those sums binomially. The streak is added onto the canvas (colour added, alpha over).
// Lines lie along x in the thread groups; the dispatch's x counts the lines.
// entry: alongX
// entry: alongY
Texture2D light : register(t0);
[[spv::format_rgba16f]] RWTexture2D<float4> canvas : register(u0);

cbuffer Constant : register(b0)
{
    int2 canvasSize;
    // Light texel of a canvas pixel: pixel + lightOffset.
    int2 lightOffset;
    int2 lightSize;
    // The line (track) of thread 0, its minor coordinate at major 0, and the number of lines.
    int firstLine;
    int lineCount;
    // Texels of the windows ahead (towards +major) and behind the centre texel.
    int aheadLength;
    int behindLength;
    // Minor coordinate change per major step.
    float slope;
    float centreWeight;
    // Weight at distance d (1 .. length): w.x + w.y·d + w.z·d² + w.w·d³, all weights already
    // divided by their sum.
    float4 ahead;
    float4 behind;
    // Position -1 of an axis reads texel 0, as a sampling shader's truncation toward zero does.
    int truncated;
};

static const uint linesPerGroup = 16;

int minorAt(int track, int major)
{
    return track + int(floor(slope * float(major) + 0.5));
}

int2 pixelAt(int track, int major, bool alongX)
{
    int minor = minorAt(track, major);
    return alongX ? int2(major, minor) : int2(minor, major);
}

float4 lightAt(int track, int major, bool alongX)
{
    int2 p = pixelAt(track, major, alongX) + lightOffset;
    if (truncated != 0) {
        p += int2(p == int2(-1, -1));
    }
    if (any(p < 0) || any(p >= lightSize)) {
        return float4(0, 0, 0, 0);
    }
    return light.Load(int3(p, 0));
}

// Majors of the line whose minor coordinate lies in [low, high), widened by a texel each way
// (the walk checks each texel itself); unbounded when the line runs along the major axis.
int2 majorsWithin(int track, float low, float high)
{
    if (slope == 0) {
        return float(track) >= low && float(track) < high ? int2(-0x40000000, 0x40000000) : int2(0, 0);
    }
    // A slope of almost nothing puts the ends far out: kept within what an int holds.
    float a = clamp((low - float(track) - 0.5) / slope, -1.0e9, 1.0e9);
    float b = clamp((high - float(track) - 0.5) / slope, -1.0e9, 1.0e9);
    return int2(int(floor(min(a, b))) - 1, int(ceil(max(a, b))) + 2);
}

int2 overlap(int2 a, int2 b)
{
    return int2(max(a.x, b.x), min(a.y, b.y));
}

void walk(uint index, bool alongX)
{
    if (int(index) >= lineCount) {
        return;
    }
    int track = firstLine + int(index);
    int majorLength = alongX ? canvasSize.x : canvasSize.y;
    int minorLength = alongX ? canvasSize.y : canvasSize.x;
    // Truncated, the texels just before the first row and column read as those.
    int2 lightStart = -lightOffset - truncated;
    int2 lightEnd = lightSize - lightOffset;
    int lightMajorStart = alongX ? lightStart.x : lightStart.y;
    int lightMajorEnd = alongX ? lightEnd.x : lightEnd.y;
    int lightMinorStart = alongX ? lightStart.y : lightStart.x;
    int lightMinorEnd = alongX ? lightEnd.y : lightEnd.x;

    // Where the line crosses the light, and so where its streak can reach.
    int2 lit = overlap(majorsWithin(track, float(lightMinorStart), float(lightMinorEnd)),
                       int2(lightMajorStart, lightMajorEnd));
    if (lit.x >= lit.y) {
        return;
    }
    int2 inside = overlap(majorsWithin(track, 0, float(minorLength)), int2(0, majorLength));
    int start = max(inside.x, lit.x - aheadLength);
    int end = min(inside.y, lit.y + behindLength);
    if (start >= end) {
        return;
    }

    float4 centre = lightAt(track, start, alongX);
    // Moments of the windows: sum of d^k · light at distance d.
    float4 a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (int d = max(1, lit.x - start); d <= min(aheadLength, lit.y - 1 - start); ++d) {
        float4 c = lightAt(track, start + d, alongX);
        float f = d;
        a0 += c;
        a1 += c * f;
        a2 += c * (f * f);
        a3 += c * (f * f * f);
    }
    float4 b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    for (int e = max(1, start - (lit.y - 1)); e <= min(behindLength, start - lit.x); ++e) {
        float4 c = lightAt(track, start - e, alongX);
        float f = e;
        b0 += c;
        b1 += c * f;
        b2 += c * (f * f);
        b3 += c * (f * f * f);
    }
    float enterAt = aheadLength + 1;
    float leaveAt = behindLength;
    for (int m = start; m < end; ++m) {
        int minor = minorAt(track, m);
        if (minor >= 0 && minor < minorLength) {
            float4 s = centre * centreWeight + a0 * ahead.x + a1 * ahead.y + a2 * ahead.z + a3 * ahead.w +
                       b0 * behind.x + b1 * behind.y + b2 * behind.z + b3 * behind.w;
            int2 p = alongX ? int2(m, minor) : int2(minor, m);
            float4 under = canvas[p];
            canvas[p] = float4(under.rgb + s.rgb, s.a + under.a * (1 - s.a));
        }
        float4 next = lightAt(track, m + 1, alongX);
        float4 enter = lightAt(track, m + 1 + aheadLength, alongX);
        float4 leave = lightAt(track, m - behindLength, alongX);
        // Ahead: the next texel leaves the window, a new one enters at its far end; then every
        // distance shrinks by one.
        float4 p0 = a0 - next + enter;
        float4 p1 = a1 - next + enter * enterAt;
        float4 p2 = a2 - next + enter * (enterAt * enterAt);
        float4 p3 = a3 - next + enter * (enterAt * enterAt * enterAt);
        a0 = p0;
        a1 = p1 - p0;
        a2 = p2 - 2 * p1 + p0;
        a3 = p3 - 3 * p2 + 3 * p1 - p0;
        // Behind: the centre joins at distance 0, the farthest texel leaves; then every distance
        // grows by one.
        float4 q0 = b0 + centre - leave;
        float4 q1 = b1 - leave * leaveAt;
        float4 q2 = b2 - leave * (leaveAt * leaveAt);
        float4 q3 = b3 - leave * (leaveAt * leaveAt * leaveAt);
        b0 = q0;
        b1 = q1 + q0;
        b2 = q2 + 2 * q1 + q0;
        b3 = q3 + 3 * q2 + 3 * q1 + q0;
        centre = next;
    }
}

[numthreads(linesPerGroup, 1, 1)]
void alongX(uint3 id : SV_DispatchThreadID)
{
    walk(id.x, true);
}

[numthreads(linesPerGroup, 1, 1)]
void alongY(uint3 id : SV_DispatchThreadID)
{
    walk(id.x, false);
}
