#!/usr/bin/env python3
"""Writes the 3D model fixtures of tests/data/3d/ from two small generated
meshes: a textured cube and a skinned strip of two bones. The same input
gives the same bytes, so the files can be checked against a fresh run.

    tools/gen_model_fixtures.py [output folder, default tests/data/3d]

Files: cube.obj with cube.mtl; cube.c3b (version 0.5) and cube.c3t (0.5);
strip.c3b and strip.c3t (0.6: meshes, materials, nodes, an animation);
strip_old.c3b (0.2) and strip_old.c3t (the array version) whose nodes come
from their skin sections; strip_stray.c3b and strip_stray.c3t, the strip
whose top row names a third bone its skin of two lacks; cube_floxt.c3b and
cube_floxt.c3t, the cube whose positions are of a type no reader knows.
"""

import json
import os
import struct
import sys

IDENTITY = [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]


def translation(x, y, z):
    m = list(IDENTITY)
    m[12], m[13], m[14] = x, y, z
    return m


# ---- the meshes -------------------------------------------------------------

def cube():
    """24 vertices (position, normal, texture coordinate), 36 indices."""
    faces = [  # normal, then the four corners counter-clockwise seen from outside
        ((0, 0, 1), [(-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]),
        ((0, 0, -1), [(1, -1, -1), (-1, -1, -1), (-1, 1, -1), (1, 1, -1)]),
        ((1, 0, 0), [(1, -1, 1), (1, -1, -1), (1, 1, -1), (1, 1, 1)]),
        ((-1, 0, 0), [(-1, -1, -1), (-1, -1, 1), (-1, 1, 1), (-1, 1, -1)]),
        ((0, 1, 0), [(-1, 1, 1), (1, 1, 1), (1, 1, -1), (-1, 1, -1)]),
        ((0, -1, 0), [(-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)]),
    ]
    uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
    vertices, indices = [], []
    for normal, corners in faces:
        base = len(vertices) // 8
        for corner, uv in zip(corners, uvs):
            vertices += [float(c) for c in corner] + [float(n) for n in normal] + [float(t) for t in uv]
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return faces, uvs, vertices, indices


CUBE_ATTRIBUTES = [(3, "VERTEX_ATTRIB_POSITION"), (3, "VERTEX_ATTRIB_NORMAL"), (2, "VERTEX_ATTRIB_TEX_COORD")]
# The same layout with its positions of a type name GL has not.
CUBE_FLOXT_ATTRIBUTES = [(3, "VERTEX_ATTRIB_POSITION", "GL_FLOXT")] + CUBE_ATTRIBUTES[1:]
STRIP_ATTRIBUTES = CUBE_ATTRIBUTES + [(4, "VERTEX_ATTRIB_BLEND_WEIGHT"), (4, "VERTEX_ATTRIB_BLEND_INDEX")]
# Old binary usage numbers of the same attributes.
STRIP_OLD_USAGES = [0, 3, 2, 4, 5]


def strip(top_bone=1.0):
    """Three rows of two vertices along y, bent by bone 0 (root, y = 0) and
    bone 1 (tip, y = 1); 16 floats a vertex, four triangles. The top row's
    second bone is top_bone."""
    weights = [(1.0, 0.0), (0.5, 0.5), (0.0, 1.0)]
    vertices = []
    for row in range(3):
        for column in range(2):
            vertices += [float(column), float(row), 0.0, 0.0, 0.0, 1.0, float(column), row / 2.0]
            vertices += [weights[row][0], weights[row][1], 0.0, 0.0, 0.0, top_bone if row == 2 else 1.0, 0.0, 0.0]
    indices = [0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4]
    return vertices, indices


STRIP_BONES = [("root", IDENTITY), ("tip", translation(0.0, -1.0, 0.0))]
STRIP_ANIMATION = {  # bone: [(time, rotation x y z w, scale, translation)]
    "root": [(0.0, (0.0, 0.0, 0.0, 1.0), (1.0, 1.0, 1.0), (0.0, 0.0, 0.0))],
    "tip": [(0.0, (0.0, 0.0, 0.0, 1.0), (1.0, 1.0, 1.0), (0.0, 1.0, 0.0)),
            (1.0, (0.0, 0.0, 0.5, 0.875), (1.0, 1.0, 1.0), (0.0, 1.0, 0.0))],
}


def box(vertices, stride, indices):
    points = [vertices[i * stride:i * stride + 3] for i in indices]
    return [min(p[a] for p in points) for a in range(3)] + [max(p[a] for p in points) for a in range(3)]


# ---- binary bundles ---------------------------------------------------------

def u8(v):
    return struct.pack("<B", v)


def u16s(values):
    return struct.pack("<%dH" % len(values), *values)


def u32(v):
    return struct.pack("<I", v)


def f32s(values):
    return struct.pack("<%df" % len(values), *values)


def text(s):
    data = s.encode("utf-8")
    return u32(len(data)) + data


def bundle(major, minor, sections):
    """sections: (id, type, bytes) in file order."""
    table = b"".join(text(i) + u32(0) + u32(0) for i, _, _ in sections)
    offset = 4 + 2 + 4 + len(table)
    references, body = b"", b""
    for section_id, section_type, data in sections:
        references += text(section_id) + u32(section_type) + u32(offset + len(body))
        body += data
    return b"C3B\0" + u8(major) + u8(minor) + u32(len(sections)) + references + body


def attribute_type(attribute):
    """An attribute is (size, name) or (size, name, type name); GL_FLOAT when none is given."""
    return attribute[2] if len(attribute) > 2 else "GL_FLOAT"


def mesh_section(vertices, attributes, parts, with_boxes):
    data = u32(1) + u32(len(attributes))
    for attribute in attributes:
        data += u32(attribute[0]) + text(attribute_type(attribute)) + text(attribute[1])
    data += u32(len(vertices)) + f32s(vertices) + u32(len(parts))
    stride = sum(attribute[0] for attribute in attributes)
    for part_id, indices in parts:
        data += text(part_id) + u32(len(indices)) + u16s(indices)
        if with_boxes:
            data += f32s(box(vertices, stride, indices))
    return data


def material_section(materials):
    data = u32(len(materials))
    for material_id, textures in materials:
        data += text(material_id) + f32s([0.5] * 14) + u32(len(textures))
        for texture_id, filename, usage in textures:
            data += text(texture_id) + text(filename) + f32s([0.0, 0.0, 1.0, 1.0])
            data += text(usage) + text("REPEAT") + text("CLAMP")
    return data


def node_record(node):
    data = text(node["id"]) + u8(1 if node.get("skeleton") else 0) + f32s(node.get("transform", IDENTITY))
    parts = node.get("parts", [])
    data += u32(len(parts))
    for part in parts:
        data += text(part["meshpartid"]) + text(part["materialid"])
        bones = part.get("bones", [])
        data += u32(len(bones))
        for name, pose in bones:
            data += text(name) + f32s(pose)
        data += u32(0)  # UV mappings
    children = node.get("children", [])
    data += u32(len(children))
    for child in children:
        data += node_record(child)
    return data


def skin_section():
    data = text("strip_skin") + f32s(IDENTITY) + u32(len(STRIP_BONES))
    for name, pose in STRIP_BONES:
        data += text(name) + f32s(pose)
    data += text("root") + f32s(IDENTITY)
    data += u32(1) + text("tip") + text("root") + f32s(translation(0.0, 1.0, 0.0))
    return data


def animation_section(name, animation=STRIP_ANIMATION, length=1.0):
    """animation: bone: [(time, rotation x y z w, scale, translation)]."""
    data = text(name) + f32s([length]) + u32(len(animation))
    for bone, keys in sorted(animation.items()):
        data += text(bone) + u32(len(keys))
        for time, rotation, scale, move in keys:
            data += f32s([time]) + u8(7) + f32s(rotation) + f32s(scale) + f32s(move)
    return data


def strip_nodes():
    vertices, indices = strip()
    skeleton = {"id": "root", "skeleton": True, "children": [
        {"id": "tip", "transform": translation(0.0, 1.0, 0.0)}]}
    visible = {"id": "strip", "transform": translation(2.0, 0.0, 0.0), "parts": [
        {"meshpartid": "strip_part", "materialid": "strip_mat", "bones": STRIP_BONES}]}
    return skeleton, visible


# ---- text bundles -----------------------------------------------------------

def json_attributes(attributes):
    return [{"size": a[0], "type": attribute_type(a), "attribute": a[1]} for a in attributes]


def json_node(node):
    out = {"id": node["id"]}
    if node.get("skeleton"):
        out["skeleton"] = True
    out["transform"] = node.get("transform", IDENTITY)
    if node.get("parts"):
        out["parts"] = [{"meshpartid": p["meshpartid"], "materialid": p["materialid"],
                         "bones": [{"node": n, "transform": m} for n, m in p.get("bones", [])]}
                        for p in node["parts"]]
    if node.get("children"):
        out["children"] = [json_node(child) for child in node["children"]]
    return out


def json_animation(name):
    bones = []
    for bone, keys in sorted(STRIP_ANIMATION.items()):
        bones.append({"boneId": bone, "keyframes": [
            {"keytime": t, "rotation": list(r), "scale": list(s), "translation": list(m)} for t, r, s, m in keys]})
    return {"id": name, "length": 1.0, "bones": bones}


def json_skin():
    return [{"id": "strip_skin", "bones": [{"node": n, "bindshape": m} for n, m in STRIP_BONES]},
            {"id": "root", "tansform": IDENTITY,
             "children": [{"id": "tip", "tansform": translation(0.0, 1.0, 0.0)}]}]


def dump_json(document):
    return (json.dumps(document, indent=1) + "\n").encode("utf-8")


# ---- the files --------------------------------------------------------------

def fixtures():
    files = {}
    faces, uvs, cube_vertices, cube_indices = cube()

    # OBJ: shared positions, one normal a face, four texture coordinates.
    corners = []
    for _, face_corners in faces:
        for corner in face_corners:
            if corner not in corners:
                corners.append(corner)
    lines = ["# A unit cube of two groups.", "mtllib cube.mtl"]
    lines += ["v %d %d %d" % c for c in corners]
    lines += ["vn %d %d %d" % n for n, _ in faces]
    lines += ["vt %d %d" % uv for uv in uvs]
    for group in range(2):
        lines += ["g side%d" % group, "usemtl %s" % ("paint", "glass")[group]]
        for f in range(group * 3, group * 3 + 3):
            refs = ["%d/%d/%d" % (corners.index(c) + 1, k + 1, f + 1) for k, c in enumerate(faces[f][1])]
            lines.append("f " + " ".join(refs))
    files["cube.obj"] = ("\n".join(lines) + "\n").encode("ascii")
    files["cube.mtl"] = ("newmtl paint\nKd 0.8 0.2 0.2\nNs 10\nmap_Kd cube.png\n"
                         "newmtl glass\nKd 0.5 0.5 1\nd 0.5\n").encode("ascii")

    cube_part = [("cube_part", cube_indices)]
    cube_node = {"id": "cube", "transform": translation(0.0, 0.0, -5.0),
                 "parts": [{"meshpartid": "cube_part", "materialid": "cube_mat"}]}
    for name, attributes in (("cube", CUBE_ATTRIBUTES), ("cube_floxt", CUBE_FLOXT_ATTRIBUTES)):
        files[name + ".c3b"] = bundle(0, 5, [
            ("cube_mesh", 34, mesh_section(cube_vertices, attributes, cube_part, False)),
            ("cube_mat", 16, material_section([("cube_mat", [("diffuse", "cube.png", "DIFFUSE")])])),
            ("cube_nodes", 2, u32(1) + node_record(cube_node)),
        ])
        files[name + ".c3t"] = dump_json({
            "version": "0.5", "id": "cube",
            "meshes": [{"attributes": json_attributes(attributes), "vertices": cube_vertices,
                        "parts": [{"id": "cube_part", "type": "TRIANGLES", "indices": cube_indices}]}],
            "materials": [{"id": "cube_mat", "textures": [
                {"id": "diffuse", "filename": "cube.png", "type": "DIFFUSE", "wrapModeU": "REPEAT",
                 "wrapModeV": "CLAMP"}]}],
            "nodes": [json_node(cube_node)]})

    strip_vertices, strip_indices = strip()
    skeleton, visible = strip_nodes()
    strip_materials = [("strip_mat", [("diffuse", "strip.png", "DIFFUSE"), ("alpha", "strip_a.png", "TRANSPARENCY")])]
    for name, vertices in (("strip", strip_vertices), ("strip_stray", strip(top_bone=2.0)[0])):
        files[name + ".c3b"] = bundle(0, 6, [
            ("strip_mesh", 34, mesh_section(vertices, STRIP_ATTRIBUTES, [("strip_part", strip_indices)], True)),
            ("strip_mat", 16, material_section(strip_materials)),
            ("strip_nodes", 2, u32(2) + node_record(skeleton) + node_record(visible)),
            ("bendanimation", 3, animation_section("bend")),
        ])
        files[name + ".c3t"] = dump_json({
            "version": "0.6", "id": "strip",
            "meshes": [{"attributes": json_attributes(STRIP_ATTRIBUTES), "vertices": vertices,
                        "parts": [{"id": "strip_part", "type": "TRIANGLES", "indices": strip_indices,
                                   "aabb": box(vertices, 16, strip_indices)}]}],
            "materials": [{"id": "strip_mat", "textures": [
                {"id": "diffuse", "filename": "strip.png", "type": "DIFFUSE", "wrapModeU": "REPEAT",
                 "wrapModeV": "CLAMP"},
                {"id": "alpha", "filename": "strip_a.png", "type": "TRANSPARENCY", "wrapModeU": "REPEAT",
                 "wrapModeV": "CLAMP"}]}],
            "nodes": [json_node(skeleton), json_node(visible)],
            "animations": [json_animation("bend")]})

    old_mesh = u32(len(STRIP_ATTRIBUTES))
    for usage, (size, _) in zip(STRIP_OLD_USAGES, STRIP_ATTRIBUTES):
        old_mesh += u32(usage) + u32(size)
    old_mesh += u32(len(strip_vertices)) + f32s(strip_vertices) + u32(len(strip_indices)) + u16s(strip_indices)
    files["strip_old.c3b"] = bundle(0, 2, [
        ("strip_mesh", 34, old_mesh),
        ("strip_mat", 16, u32(1) + text("strip.png")),
        ("strip_skin", 36, skin_section()),
    ])
    files["strip_old.c3t"] = dump_json({
        "version": [1, 2],
        "mesh": [{"attributes": json_attributes(STRIP_ATTRIBUTES),
                  "body": [{"vertexsize": len(strip_vertices), "vertices": strip_vertices,
                            "indexnum": len(strip_indices), "indices": strip_indices}]}],
        "material": [{"base": [{"filename": "strip.png"}]}],
        "skin": json_skin(),
        "animation": [json_animation("bend")]})
    return files


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "3d")
    os.makedirs(out, exist_ok=True)
    for name, data in sorted(fixtures().items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
