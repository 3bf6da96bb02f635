#!/usr/bin/env python3
"""Writes the rubber duck's model as a 3D Studio (.3ds) file.

The duck is made of a few deformed spheres: a body whose tail rises, a head,
a flat beak, two wings and two eyes, each an object of its own with its
material. The file holds only what the model viewer's reader needs: the
version, the materials with their diffuse colours, and per object its points,
faces, material group and smoothing groups. The output is the same, byte for
byte, on every run.

usage: make_duck.py OUTPUT
"""

import math
import os
import struct
import sys
import tempfile

# Chunk identifiers of the format.
MAIN = 0x4D4D
VERSION = 0x0002
EDITOR = 0x3D3D
MESH_VERSION = 0x3D3E
MASTER_SCALE = 0x0100
MATERIAL = 0xAFFF
MATERIAL_NAME = 0xA000
MATERIAL_AMBIENT = 0xA010
MATERIAL_DIFFUSE = 0xA020
MATERIAL_SPECULAR = 0xA030
COLOR_24 = 0x0011
OBJECT = 0x4000
TRIANGLES = 0x4100
POINTS = 0x4110
FACES = 0x4120
FACE_MATERIAL = 0x4130
SMOOTHING = 0x4150

MATERIALS = {
    "DuckYellow": (255, 214, 32),
    "BeakOrange": (255, 122, 16),
    "WingYellow": (242, 190, 24),
    "EyeBlack": (20, 20, 24),
}


def chunk(ident, payload=b"", children=()):
    body = payload + b"".join(children)
    return struct.pack("<HI", ident, 6 + len(body)) + body


def cstring(text):
    return text.encode("ascii") + b"\0"


def colour_chunk(ident, rgb, scale=1.0):
    r, g, b = (max(0, min(255, int(round(c * scale)))) for c in rgb)
    return chunk(ident, children=[chunk(COLOR_24, struct.pack("<BBB", r, g, b))])


def material(name, rgb):
    return chunk(MATERIAL, children=[
        chunk(MATERIAL_NAME, cstring(name)),
        colour_chunk(MATERIAL_AMBIENT, rgb, 0.3),
        colour_chunk(MATERIAL_DIFFUSE, rgb),
        colour_chunk(MATERIAL_SPECULAR, (255, 255, 255), 0.4),
    ])


def sphere(rings, segments):
    """Unit sphere: points (x, y, z) with z up, faces (a, b, c) counter-clockwise seen from outside."""
    points = [(0.0, 0.0, 1.0)]
    for i in range(1, rings):
        theta = math.pi * i / rings
        for j in range(segments):
            phi = 2 * math.pi * j / segments
            points.append((math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta)))
    points.append((0.0, 0.0, -1.0))
    bottom = len(points) - 1

    def ring(i, j):
        return 1 + (i - 1) * segments + j % segments

    faces = []
    for j in range(segments):
        faces.append((0, ring(1, j), ring(1, j + 1)))
    for i in range(1, rings - 1):
        for j in range(segments):
            a, b = ring(i, j), ring(i, j + 1)
            c, d = ring(i + 1, j), ring(i + 1, j + 1)
            faces.append((a, c, d))
            faces.append((a, d, b))
    for j in range(segments):
        faces.append((bottom, ring(rings - 1, j + 1), ring(rings - 1, j)))
    return points, faces


def part(centre, radii, rings=16, segments=24, shape=None, tilt=0.0):
    """A sphere scaled by `radii`, tilted about y by `tilt` radians, bent by `shape`, moved to `centre`."""
    points, faces = sphere(rings, segments)
    out = []
    c, s = math.cos(tilt), math.sin(tilt)
    for x, y, z in points:
        x, y, z = x * radii[0], y * radii[1], z * radii[2]
        x, z = c * x + s * z, -s * x + c * z
        if shape:
            x, y, z = shape(x, y, z)
        out.append((x + centre[0], y + centre[1], z + centre[2]))
    return out, faces


def body_shape(x, y, z):
    # The back rises into an upturned tail and narrows towards it; the underside is flatter.
    if x < 0:
        k = -x / 1.5
        z += 0.55 * k ** 2.2
        y *= 1 - 0.45 * k ** 2
    if z < 0:
        z *= 0.7
    return x, y, z


def duck():
    """The duck's objects: (name, material, points, faces). The beak points along +x, z is up."""
    head = (0.78, 0.0, 1.3)
    objects = []
    objects.append(("Body", "DuckYellow") + part((0.0, 0.0, 0.5), (1.5, 0.74, 0.56), 22, 36, body_shape))
    objects.append(("Head", "DuckYellow") + part(head, (0.44, 0.42, 0.43), 18, 28))
    objects.append(("Beak", "BeakOrange") + part((1.2, 0.0, 1.2), (0.3, 0.21, 0.075), 10, 20, tilt=-0.12))
    for side, y in (("Left", 1), ("Right", -1)):
        objects.append(("Wing" + side, "WingYellow") +
                       part((-0.2, y * 0.64, 0.64), (0.62, 0.12, 0.27), 12, 20, tilt=0.25))
        # On the head's surface, a little to the front and above the beak.
        direction = (0.62, y * 0.55, 0.42)
        length = math.sqrt(sum(d * d for d in direction))
        eye = tuple(c + 0.42 * d / length for c, d in zip(head, direction))
        objects.append(("Eye" + side, "EyeBlack") + part(eye, (0.065, 0.065, 0.075), 8, 12))
    return objects


# How the overlay's camera sees the scene once the reader has turned the file's z-up axes into
# y-up ones: the directions, in those axes, of the screen's right and up and of the camera as seen
# from the model.
SCREEN_RIGHT = (-0.17365, 0.33682, -0.92542)
SCREEN_UP = (0.0, 0.93969, 0.34202)
TOWARDS_CAMERA = (0.98481, 0.05939, -0.16318)


def facing_the_camera(points, turn):
    """Stands the duck upright on screen with its beak `turn` radians to the screen's left of the camera."""
    c, s = math.cos(turn), math.sin(turn)
    forward = tuple(c * t - s * r for t, r in zip(TOWARDS_CAMERA, SCREEN_RIGHT))
    up = SCREEN_UP
    left = (up[1] * forward[2] - up[2] * forward[1], up[2] * forward[0] - up[0] * forward[2],
            up[0] * forward[1] - up[1] * forward[0])
    out = []
    for x, y, z in points:
        world = tuple(x * f + y * l + z * u for f, l, u in zip(forward, left, up))
        # Back into the file's z-up axes.
        out.append((world[0], -world[2], world[1]))
    return out


def mesh_object(name, material_name, points, faces):
    if len(points) > 0xFFFF or len(faces) > 0xFFFF:
        raise ValueError(f"{name}: too many points or faces for the format")
    point_data = struct.pack("<H", len(points)) + b"".join(struct.pack("<fff", *p) for p in points)
    face_data = struct.pack("<H", len(faces)) + b"".join(struct.pack("<HHHH", a, b, c, 7) for a, b, c in faces)
    group = cstring(material_name) + struct.pack("<H", len(faces)) + b"".join(
        struct.pack("<H", i) for i in range(len(faces)))
    smoothing = b"".join(struct.pack("<I", 1) for _ in faces)
    return chunk(OBJECT, cstring(name), [
        chunk(TRIANGLES, children=[
            chunk(POINTS, point_data),
            chunk(FACES, face_data, [chunk(FACE_MATERIAL, group), chunk(SMOOTHING, smoothing)]),
        ]),
    ])


def model():
    # Seen by the overlay's camera the duck looks out of the screen, turned a little to the left.
    turn = math.radians(22)
    editor = [chunk(MESH_VERSION, struct.pack("<I", 3))]
    editor += [material(name, rgb) for name, rgb in MATERIALS.items()]
    editor.append(chunk(MASTER_SCALE, struct.pack("<f", 1.0)))
    for name, material_name, points, faces in duck():
        editor.append(mesh_object(name, material_name, facing_the_camera(points, turn), faces))
    return chunk(MAIN, children=[chunk(VERSION, struct.pack("<I", 3)), chunk(EDITOR, children=editor)])


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    folder = os.path.dirname(os.path.abspath(out))
    os.makedirs(folder, exist_ok=True)
    data = model()
    # Written beside the target and renamed over it: a build never sees half a model.
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".duck-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(temporary, 0o666 & ~mask)  # a temporary file starts private
        os.replace(temporary, out)
    except BaseException:
        os.unlink(temporary)
        raise
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
