// The constants of the fan masks of "扇クリッピング".
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 directionS;
    float2 directionE;
    float2 directionL;
    float range;
    float limit;
};
