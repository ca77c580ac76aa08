#!/usr/bin/env python3
"""Makes the models scenario's assets under the bundle's res/ folder:
    python3 make_assets.py BUNDLE/res
in res/models/: a textured box as a binary bundle (box.c3b) and as a text
bundle (box.c3t), a crate in OBJ with its material library (crate.obj,
crate.mtl), and an arm skinned to three bones whose animation bends it
(arm.c3b), with their textures; and the box again in both forms with its
positions of a type no reader knows (floxt.c3b, floxt.c3t). The bundles are written with the model
fixtures' writer (tools/gen_model_fixtures.py)."""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "tools"))
import gen_model_fixtures as models  # noqa: E402
import scenario_assets as assets  # noqa: E402

# The box: the fixtures' cube (two units wide, position, normal, texture
# coordinate), its faces textured by box.png.
BOX_NODE = {"id": "box", "parts": [{"meshpartid": "box_part", "materialid": "box_mat"}]}

# The arm: a strip one unit wide and two high in rows half a unit apart.
# The rows below y = 1 follow the root bone, the row at 1 both, the rows
# above the tip bone (at y = 1); the end bone (at y = 2) marks the arm's end.
ARM_ROWS = [(0.0, (1.0, 0.0)), (0.5, (1.0, 0.0)), (1.0, (0.5, 0.5)), (1.5, (0.0, 1.0)), (2.0, (0.0, 1.0))]
ARM_ATTRIBUTES = models.STRIP_ATTRIBUTES
ARM_BONES = [("root", models.IDENTITY), ("tip", models.translation(0.0, -1.0, 0.0)),
             ("end", models.translation(0.0, -2.0, 0.0))]
# Over one second the tip turns a quarter turn about z; the root stays.
QUARTER = math.sqrt(0.5)
ARM_ANIMATION = {
    "root": [(0.0, (0.0, 0.0, 0.0, 1.0), (1.0, 1.0, 1.0), (0.0, 0.0, 0.0))],
    "tip": [(0.0, (0.0, 0.0, 0.0, 1.0), (1.0, 1.0, 1.0), (0.0, 1.0, 0.0)),
            (1.0, (0.0, 0.0, QUARTER, QUARTER), (1.0, 1.0, 1.0), (0.0, 1.0, 0.0))],
}


def arm():
    vertices, indices = [], []
    for row, (y, (w0, w1)) in enumerate(ARM_ROWS):
        for column in range(2):
            x = column - 0.5
            vertices += [x, y, 0.0, 0.0, 0.0, 1.0, float(column), y / 2.0]
            vertices += [w0, w1, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0]
        if row:
            a, b, c, d = 2 * row - 2, 2 * row - 1, 2 * row, 2 * row + 1
            indices += [a, b, d, a, d, c]
    return vertices, indices


def crate_texture(x, y):
    # Green planks across, darker seams between them.
    return (40, 110, 50, 255) if y % 8 in (0, 7) else (90, 190, 90, 255)


def arm_texture(x, y):
    # Blue, lighter towards the top (the texture's t follows the arm's y).
    return (40 + y * 5, 60 + y * 5, 200, 255)


def crate_obj():
    corners = [(x, y, z) for z in (-1, 1) for y in (-1, 1) for x in (-1, 1)]
    faces = [(0, 1, 3, 2), (5, 4, 6, 7), (4, 0, 2, 6), (1, 5, 7, 3), (2, 3, 7, 6), (4, 5, 1, 0)]
    lines = ["# A crate: one group, its material in crate.mtl.", "mtllib crate.mtl"]
    lines += ["v %d %d %d" % c for c in corners]
    lines += ["vt 0 0", "vt 1 0", "vt 1 1", "vt 0 1"]
    lines += ["g crate", "usemtl planks"]
    for face in faces:
        lines.append("f " + " ".join("%d/%d" % (v + 1, k + 1) for k, v in enumerate(face)))
    return "\n".join(lines) + "\n"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(res):
    folder = os.path.join(res, "models")
    _, _, box_vertices, box_indices = models.cube()
    box_material = ("box_mat", [("diffuse", "box.png", "DIFFUSE")])
    for name, attributes in (("box", models.CUBE_ATTRIBUTES), ("floxt", models.CUBE_FLOXT_ATTRIBUTES)):
        box_mesh = models.mesh_section(box_vertices, attributes, [("box_part", box_indices)], False)
        write(os.path.join(folder, name + ".c3b"), models.bundle(0, 5, [
            ("box_mesh", 34, box_mesh),
            ("box_mat", 16, models.material_section([box_material])),
            ("box_nodes", 2, models.u32(1) + models.node_record(BOX_NODE)),
        ]))
        write(os.path.join(folder, name + ".c3t"), models.dump_json({
            "version": "0.5", "id": "box",
            "meshes": [{"attributes": models.json_attributes(attributes), "vertices": box_vertices,
                        "parts": [{"id": "box_part", "type": "TRIANGLES", "indices": box_indices}]}],
            "materials": [{"id": "box_mat", "textures": [
                {"id": "diffuse", "filename": "box.png", "type": "DIFFUSE", "wrapModeU": "REPEAT",
                 "wrapModeV": "CLAMP"}]}],
            "nodes": [models.json_node(BOX_NODE)]}))
    # Orange faces in a dark frame.
    assets.write_png(os.path.join(folder, "box.png"), 32, 32, assets.framed(32, 32, (230, 140, 40), (70, 30, 10), 3))

    assets.write_text(os.path.join(folder, "crate.obj"), crate_obj())
    assets.write_text(os.path.join(folder, "crate.mtl"), "newmtl planks\nKd 1 1 1\nmap_Kd crate.png\n")
    assets.write_png(os.path.join(folder, "crate.png"), 32, 32, crate_texture)

    arm_vertices, arm_indices = arm()
    skeleton = {"id": "root", "skeleton": True, "children": [
        {"id": "tip", "transform": models.translation(0.0, 1.0, 0.0), "children": [
            {"id": "end", "transform": models.translation(0.0, 1.0, 0.0)}]}]}
    visible = {"id": "arm", "parts": [{"meshpartid": "arm_part", "materialid": "arm_mat", "bones": ARM_BONES}]}
    write(os.path.join(folder, "arm.c3b"), models.bundle(0, 6, [
        ("arm_mesh", 34, models.mesh_section(arm_vertices, ARM_ATTRIBUTES, [("arm_part", arm_indices)], True)),
        ("arm_mat", 16, models.material_section([("arm_mat", [("diffuse", "arm.png", "DIFFUSE")])])),
        ("arm_nodes", 2, models.u32(2) + models.node_record(skeleton) + models.node_record(visible)),
        ("bendanimation", 3, models.animation_section("bend", ARM_ANIMATION, 1.0)),
    ]))
    assets.write_png(os.path.join(folder, "arm.png"), 16, 32, arm_texture)


if __name__ == "__main__":
    main(sys.argv[1])
