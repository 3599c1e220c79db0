// Writes a gradient: red is x / 255, green is y / 255, blue is the constant's value.
RWTexture2D<float4> target : register(u0);
cbuffer Params : register(b0) {
    float blue;
    float3 padding;
};

[numthreads(8, 8, 1)]
void main(uint3 id : SV_DispatchThreadID) {
    target[id.xy] = float4(id.x / 255.0, id.y / 255.0, blue, 1.0);
}
