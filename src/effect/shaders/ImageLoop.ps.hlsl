// entry: wrapShift
Texture2D texture0 : register(t0);

// The 16 shared constant bytes: the shift in pixels as two floats, then the source size as ints.
cbuffer constant0 : register(b0)
{
    int4 loopValues;
};

// p is never below -size: the shift is less than a picture's size and positions start at 0.
int2 wrap(int2 p, int2 size)
{
    return int2(uint2(p + size) % uint2(size));
}

// Output pixel p shows the source at p + shift, wrapped around its edges and interpolated
// between the four nearest texels, so a whole shift copies exactly.
float4 wrapShift(float4 position : SV_Position) : SV_Target
{
    float2 shift = asfloat(loopValues.xy);
    int2 size = loopValues.zw;
    float2 q = floor(position.xy) + shift;
    float2 base = floor(q);
    float2 f = q - base;
    int2 a = wrap(int2(base), size);
    float4 c00 = texture0.Load(int3(a.x, a.y, 0));
    // A whole shift, the usual case, reads one texel.
    if (all(f == 0)) {
        return c00;
    }
    int2 b = (a + 1) * int2(a + 1 != size);
    float4 c10 = texture0.Load(int3(b.x, a.y, 0));
    float4 c01 = texture0.Load(int3(a.x, b.y, 0));
    float4 c11 = texture0.Load(int3(b.x, b.y, 0));
    return lerp(lerp(c00, c10, f.x), lerp(c01, c11, f.x), f.y);
}
