// Skinning: up to four joints per vertex, each an affine 3 x 4 matrix given
// as three rows in the palette (joint index x 3). Joints after the first
// count only while their weights stay positive. skinningRows() gives the
// vertex's blended rows; a point p skins to (row0.p, row1.p, row2.p, p.w).
const int SKINNING_JOINT_COUNT = 60;

attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void addJoint(float joint, float weight, inout vec4 row0, inout vec4 row1, inout vec4 row2)
{
    int index = int(joint) * 3;
    row0 += u_matrixPalette[index] * weight;
    row1 += u_matrixPalette[index + 1] * weight;
    row2 += u_matrixPalette[index + 2] * weight;
}

void skinningRows(out vec4 row0, out vec4 row1, out vec4 row2)
{
    row0 = vec4(0.0);
    row1 = vec4(0.0);
    row2 = vec4(0.0);
    addJoint(a_blendIndex.x, a_blendWeight.x, row0, row1, row2);
    if (a_blendWeight.y > 0.0)
    {
        addJoint(a_blendIndex.y, a_blendWeight.y, row0, row1, row2);
        if (a_blendWeight.z > 0.0)
        {
            addJoint(a_blendIndex.z, a_blendWeight.z, row0, row1, row2);
            if (a_blendWeight.w > 0.0)
                addJoint(a_blendIndex.w, a_blendWeight.w, row0, row1, row2);
        }
    }
}
