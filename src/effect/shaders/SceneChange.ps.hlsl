// シーンチェンジ: strips moved apart, a whole-picture offset and random lines; each pixel reads the
// source at an integer position and is discarded where that falls outside.
// entry: slice
// entry: offsetCopy
// entry: randomLine
Texture2D texture0 : register(t0);
Texture2D random : register(t1);

// The shared 16 constant bytes: {offsetX, offsetY, divide} for the slices, {offset (int2)} for the
// offset, {ratio (float), divideX, divideY} for the random lines.
cbuffer constant0 : register(b0)
{
    uint4 raw;
};

float4 loadOrDiscard(int2 p)
{
    uint w, h;
    texture0.GetDimensions(w, h);
    if (p.x < 0 || p.y < 0 || p.x >= int(w) || p.y >= int(h)) {
        discard;
    }
    return texture0.Load(int3(p, 0));
}

float4 slice(float4 position : SV_Position) : SV_Target
{
    uint w, h;
    texture0.GetDimensions(w, h);
    int2 p = int2(position.xy);
    int offsetX = asint(raw.x);
    int offsetY = asint(raw.y);
    int divide = asint(raw.z);
    int ys = p.y * divide / int(h);
    int x = p.x + ((ys & 1) != 0 ? offsetX : -offsetX);
    // Floor division: a strip pushed past the left edge keeps its parity.
    int xs = x >= 0 ? x * divide / int(w) : -((-x * divide + int(w) - 1) / int(w));
    int y = p.y + ((xs & 1) != 0 ? offsetY : -offsetY);
    return loadOrDiscard(int2(x, y));
}

float4 offsetCopy(float4 position : SV_Position) : SV_Target
{
    return loadOrDiscard(int2(position.xy) + int2(asint(raw.x), asint(raw.y)));
}

float4 randomLine(float4 position : SV_Position) : SV_Target
{
    uint w, h;
    texture0.GetDimensions(w, h);
    uint2 p = uint2(position.xy);
    uint cell = p.x * raw.y / w + p.y * raw.z / h;
    float r = random.Load(int3(int(cell % 256), int(cell / 256), 0)).r;
    if (r < asfloat(raw.x)) {
        discard;
    }
    return texture0.Load(int3(int2(p), 0));
}
