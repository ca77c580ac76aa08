// Terrain: up to four detail textures blended by an alpha map, under one
// fixed light coming along (-1, -1, 0).

varying vec2 v_texCoord;
varying vec3 v_normal;

uniform vec3 u_color;
uniform int u_has_alpha;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform float u_detailSize[4];

void main()
{
    const vec3 lightDirection = vec3(-1.0, -1.0, 0.0);
    float lightFactor = dot(-lightDirection, v_normal);
    if (u_has_alpha <= 0)
    {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightFactor;
    }
    else
    {
        vec4 weights = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * weights.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * weights.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * weights.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3])
                         * (1.0 - (weights.r + weights.g + weights.b));
        gl_FragColor = color * lightFactor;
    }
}
