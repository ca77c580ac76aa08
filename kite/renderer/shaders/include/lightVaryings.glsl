// What the lit vertex stage hands the fragment stage, in eye space: the
// normal and the vectors from the vertex to the point and spot lights. The
// light counts come from the macros put in front of both sources.
varying vec3 v_normal;
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
