// The constants of the line and band masks of "斜めクリッピング".
cbuffer constant0 : register(b0) {
    float2 offset;
    float2 direction;
    float length;
    float range;
};
