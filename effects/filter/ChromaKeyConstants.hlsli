// The constants the chroma key's passes share.
cbuffer constant0 : register(b0) {
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int range;
    float divie;
    float correct;
    float transparent;
};
