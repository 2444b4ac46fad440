// グラデーション: the gradient alone; the filter blends it over the picture.
cbuffer constant0 : register(b0)
{
    float4 col0;
    float4 col1;
    float2 offset;
    float2 direction;
    float range;
    int type;
};

// The ramp position of a distance; a width of 0 gives a hard edge.
float ramp(float distance)
{
    if (range > 0) {
        return saturate(distance / range);
    }
    return distance > 0 ? 1 : 0;
}

float smooth(float s)
{
    return s * s * (3 - 2 * s);
}

float4 main(float4 position : SV_Position) : SV_Target
{
    float2 q = position.xy + offset;
    float t = 0;
    if (type == 0) {
        t = 1 - smooth(ramp(dot(q, direction) + range / 2));
    } else if (type == 1) {
        t = smooth(ramp(length(q)));
    } else if (type == 2) {
        t = 1 - smooth(ramp(range - (abs(dot(q, direction)) + abs(dot(q, float2(-direction.y, direction.x))))));
    } else if (type == 3) {
        t = 1 - smooth(ramp(range - abs(dot(q, direction))));
    }
    return col0 + t * (col1 - col0);
}
