#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec2 u_resolution;
void main()
{
    vec4 c = texture2D(KT_Texture0, v_texCoord);
    vec2 pos = gl_FragCoord.xy / u_resolution - vec2(0.5);
    pos.x = pos.x * (u_resolution.x / u_resolution.y);
    float len = length(pos);
    float vignette = smoothstep(0.75, 0.75 - 0.45, len);
    c.rgb = mix(c.rgb, c.rgb * vignette, 0.5);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(c.rgb, grey * vec3(1.2, 1.0, 0.8), 0.75), 1.0);
}
