// Triangle meshes written as 3D Studio files: a main chunk, the 10-byte version chunk, an editor
// chunk with one named object whose mesh holds the vertex, face and (optional) mapping lists.
// Faces are listed counter-clockwise seen from outside; the engine's loader reverses them.
#ifndef QARN_TOOLS_MODEL_3DS_H
#define QARN_TOOLS_MODEL_3DS_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

struct Mesh {
    std::string name = "mesh";
    std::vector<std::array<float, 3>> vertices; // x, y, z as the file stores them
    std::vector<std::array<uint16_t, 3>> faces; // vertex indices
    std::vector<std::array<float, 2>> texels;   // u, v per vertex; empty: no mapping list
};

std::vector<uint8_t> encode3ds(const Mesh& mesh);
bool write3ds(const std::string& path, const Mesh& mesh);

// A closed box centred on the origin, 24 vertices (each face its own four, mapped 0..1) and
// 12 faces, counter-clockwise seen from outside, in file coordinates.
Mesh box3ds(float sx, float sy, float sz);

// A small space ship of 128 faces, nose along +x, wings along y, fin up (+z), within +-220
// units and with no edge shorter than 16. Faces in this order, which those who colour it rely
// on: 80 of the hull, two a quad, 16 for each of its five sections from the tail on, the first
// eight of a section on its upper side; 16 of the cones, nose and tail in turn; 12 for each
// wing; 8 of the fin.
Mesh ship3ds();

} // namespace assetkit

#endif
