// Full-target quad, position only: the pixel shader reads texels at SV_Position.
float4 main(float4 position : POSITION) : SV_Position
{
    return position;
}
