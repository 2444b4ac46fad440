// The window of the box passes: 2·range + 1 texels along one axis, scaled by divide. Mode 0
// (expand) reads x - 2·range .. x into a canvas 2·range larger; mode 1 reads x - range .. x + range
// with transparent outside; mode 2 the same with coordinates clamped to the line.
cbuffer Constant : register(b0)
{
    int width;
    int height;
    int range;
    float divide;
};

Texture2D texture0 : register(t0);

// An integer load; outside the texture reads transparent black.
float4 loadTexel(int2 p)
{
    uint w, h;
    texture0.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) {
        return float4(0, 0, 0, 0);
    }
    return texture0.Load(int3(p, 0));
}

int2 clampTexel(int2 p)
{
    uint w, h;
    texture0.GetDimensions(w, h);
    return clamp(p, int2(0, 0), int2(int(w) - 1, int(h) - 1));
}
