// A small compute pass for memory_baseline: the first pipeline brings up the driver's compiler.
RWStructuredBuffer<uint> values : register(u0);

[numthreads(64, 1, 1)] void main(uint3 id : SV_DispatchThreadID)
{
    values[id.x] = values[id.x] * 3u + id.x;
}
