// Full-screen quad: the position passes through.
float4 main(float4 position : POSITION) : SV_Position {
    return position;
}
