// Inputs of three widths: the input layout is built from them.
struct Output {
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
    float color : COLOR0;
};

Output main(float4 position : POSITION, float2 uv : TEXUV, float color : COLOR) {
    Output o;
    o.position = position;
    o.uv = uv;
    o.color = color;
    return o;
}
