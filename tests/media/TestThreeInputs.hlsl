// A pixel shader with a colour input besides position and texture coordinate: no full-screen draw fits it.
float4 main(float4 position : SV_Position, float2 uv : TEXCOORD0, float4 color : COLOR0) : SV_Target {
    return color * uv.x;
}
