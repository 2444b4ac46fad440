// Integer loads of the source picture for the blur passes.
Texture2D texture0 : register(t0);

// Outside the texture reads transparent black.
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
