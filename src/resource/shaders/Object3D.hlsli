// The object constants of the 3D passes, shared by their vertex and pixel stages (160 bytes).
cbuffer Constant : register(b0)
{
    // Transpose of world x view-projection, read back as the matrix itself.
    float4x4 projection;
    float alpha;
    int blend;
    // Inverse of the world matrix: normals go through its transpose.
    float4x4 normalWorld;
    float shine;
};
