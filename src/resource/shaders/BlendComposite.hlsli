// The blend-mode formulas shared by the flat composite and the 3D object passes.
static const float3 lumaRow = float3(0.299, 0.587, 0.114);
static const float3 cbRow = float3(-0.169, -0.331, 0.5);
static const float3 crRow = float3(0.5, -0.419, -0.081);

float3 fromYuv(float y, float cb, float cr)
{
    return float3(y + 1.402 * cr, y - 0.344 * cb - 0.714 * cr, y + 1.772 * cb);
}

// Divides by the result's alpha, giving transparent black where it is empty.
float4 scaleTo(float a, float4 v, float divisor)
{
    return divisor > 0 ? a * v / divisor : float4(0, 0, 0, 0);
}

// c: the object (premultiplied), d: the frame under it; a pixel of an empty object is dropped.
float4 composite(float4 c, float4 d, int mode, float opacity)
{
    if (c.a < 0.001) {
        discard;
    }
    float ca = opacity * c.a;
    if (mode == 20) {
        float4 v = c * opacity + d;
        return scaleTo(min(1, ca + d.a), v, v.a);
    }
    if (mode == 21) {
        float4 v = c * opacity + d * (1 - ca);
        return scaleTo(min(1, ca + d.a), v, v.a);
    }
    if (mode == 22) {
        float4 v = c * opacity + d;
        return scaleTo(max(d.a, ca), v, v.a);
    }
    if (mode == 23) {
        return scaleTo(max(0, d.a - ca), d, d.a);
    }
    float3 s = c.rgb;
    float3 e = d.rgb * c.a;
    float3 k = s;
    switch (mode) {
    case 1:
        k = e + s;
        break;
    case 2:
        k = e - s;
        break;
    case 3:
        k = d.rgb * s;
        break;
    case 4:
        k = d.rgb * (c.a - s) + s;
        break;
    case 5:
        k = d.rgb < 0.5 ? 2 * d.rgb * s : 2 * (d.rgb * (c.a - s) + s) - c.a;
        break;
    case 6:
        k = max(s, e);
        break;
    case 7:
        k = min(s, e);
        break;
    case 8:
        k = fromYuv(dot(s, lumaRow), dot(e, cbRow), dot(e, crRow));
        break;
    case 9:
        k = fromYuv(dot(e, lumaRow), dot(s, cbRow), dot(s, crRow));
        break;
    case 10:
        k = min(c.a, max(0, e + s - c.a));
        break;
    case 11:
        k = min(c.a, max(0, e + 2 * s - c.a));
        break;
    case 12:
        k = abs(e - s);
        break;
    }
    return float4(k, c.a) * opacity;
}
