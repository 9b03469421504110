// The 3DS loader against a reader written in this test as a plain tree parse of the chunk
// format, on the corpus and on generated files, with assimp as an outside cross-check; hostile
// files; and the 3D object's mesh, normals, transforms, light and textures.
#include "files_support.h"
#include "model_reference.h"
#include "surface_fixture.h"

#include "model_3ds.h"
#include "q3dsurface.h"
#include "qarn_startup.h"
#include "qloader_3ds.h"
#include "qmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using namespace modelref;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, so the load
// that follows fails instead of the read.
Bytes ReadAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Corpus models live in the 3ds folder under the directory the build passes in as QARN_CORPUS_DIR.
std::string Corpus(const std::string& name) {
    return std::string(QARN_CORPUS_DIR) + "/3ds/" + name;
}

// ---- What the loader sends ------------------------------------------------------------------

struct Recorder : QLdr3DSink {
    // A copy of the info from the latest LdrOnCreate, kept so the announced vertex and polygon
    // counts can be checked after Decode returns.
    QLDR_3DCALLBACKINFO created{};
    int createCalls = 0;
    // Returned from every LdrOnCreate; a nonzero value lets a test refuse the object and see that
    // answer come back from Decode.
    int32_t createAnswer = 0;
    int failRun = -1; // the run (counted over all lists) that answers 9
    int runs = 0;
    // Records from all runs of one kind, appended in arrival order, so the whole list compares
    // directly with the reference reading.
    std::vector<Vec3> vertices;
    std::vector<std::array<uint32_t, 4>> faces;
    std::vector<std::array<int32_t, 3>> texels;
    // The record count of each call, kept to check how the loader splits long lists into runs.
    std::vector<dword> vertexRuns, faceRuns, texelRuns;
    // Cleared as soon as any run's start index differs from the number of records already received
    // for its kind.
    bool positionsRight = true;

    // Counts stream calls of all three kinds together, so failRun picks the n-th call overall
    // (from 0), whatever its kind; the default of -1 is never reached because runs only counts up
    // from 0.
    int32_t Next() { return runs++ == failRun ? 9 : 0; }
    int32_t LdrOnCreate(QLDR_3DCALLBACKINFO* info) override {
        ++createCalls;
        created = *info;
        return createAnswer;
    }
    // Shared by the three stream handlers: N is the number of 4-byte words in one record, and
    // index is the info's own position field for that kind.
    template <typename T, size_t N>
    void Take(QLDR_3DCALLBACKINFO* info, std::vector<std::array<T, N>>& to, std::vector<dword>& sizes,
              dword& index) {
        // Trailing bytes short of a whole record are dropped; a vertex run of 1020 bytes with N =
        // 3 gives 85 records.
        const dword n = info->bytes / (4 * N);
        // The loader must place each run right behind the previous one, so its start index equals
        // the records received so far.
        positionsRight &= index == to.size();
        for (dword i = 0; i < n; ++i) {
            std::array<T, N> rec;
            // memcpy reads the record without assuming the loader's buffer is aligned for int32_t.
            std::memcpy(rec.data(), static_cast<const char*>(info->data) + 4 * N * i, 4 * N);
            to.push_back(rec);
        }
        sizes.push_back(n);
        // Advances the info's index past this run, as the object's own texel handler does in
        // TexturesBindAndTexelsArrive.
        index += n;
    }
    int32_t LdrOnVertexStream(QLDR_3DCALLBACKINFO* info) override {
        Take(info, vertices, vertexRuns, info->vertexIndex);
        return Next();
    }
    int32_t LdrOnPolygonStream(QLDR_3DCALLBACKINFO* info) override {
        Take(info, faces, faceRuns, info->polygonIndex);
        return Next();
    }
    // Texel records carry three words; ExpectAsReference checks that the third is 1.
    int32_t LdrOnTexelStream(QLDR_3DCALLBACKINFO* info) override {
        Take(info, texels, texelRuns, info->texelIndex);
        return Next();
    }
};

// Splits count into runs of each, the last one shorter: 386 with 85 gives 85, 85, 85, 85, 46; a
// count of 0 gives no runs at all.
std::vector<dword> Runs(size_t count, dword each) {
    std::vector<dword> r;
    for (size_t left = count; left > 0; left -= std::min<size_t>(left, each))
        r.push_back(dword(std::min<size_t>(left, each)));
    return r;
}

// Everything the loader sent equals the reference reading, in runs of 85, 64 and 85 records.
void ExpectAsReference(const Bytes& file, Recorder& rec) {
    // The reference walks the chunk tree on its own, so agreement checks the loader's reading, not
    // just its consistency with itself.
    RefModel ref = RefRead(file);
    QLoader_3DS loader;
    ASSERT_EQ(loader.Decode(&rec, file.data(), dword(file.size())), 0);
    EXPECT_EQ(rec.created.vertices, ref.vertices.size());
    EXPECT_EQ(rec.created.polygons, ref.faces.size());
    // Expected to be 1 even for files without a mapping list, as the plain generated models show.
    EXPECT_EQ(rec.created.perVertexTexels, 1);
    EXPECT_EQ(rec.vertices, ref.vertices);
    EXPECT_EQ(rec.faces, ref.faces);
    ASSERT_EQ(rec.texels.size(), ref.texels.size());
    for (size_t i = 0; i < ref.texels.size(); ++i) {
        EXPECT_EQ(rec.texels[i][0], ref.texels[i][0]);
        EXPECT_EQ(rec.texels[i][1], ref.texels[i][1]);
        EXPECT_EQ(rec.texels[i][2], 1);
    }
    // The run sizes follow from the record sizes: 85 three-word records are 1020 bytes, and 64
    // four-word faces are 1024 bytes.
    EXPECT_EQ(rec.vertexRuns, Runs(ref.vertices.size(), 85));
    EXPECT_EQ(rec.faceRuns, Runs(ref.faces.size(), 64));
    EXPECT_EQ(rec.texelRuns, Runs(ref.texels.size(), 85));
    EXPECT_TRUE(rec.positionsRight);
    QLDR_3DSOBJECT object;
    // FindObject gives the name on its own; it must match the reference's name, cut to 30
    // characters.
    ASSERT_TRUE(loader.FindObject(file.data(), dword(file.size()), &object));
    EXPECT_EQ(std::string(object.name), ref.name);
}

// The fixed counts pin the corpus files down beyond the reference: fels has no mapping list, and
// its 768 faces come as twelve full runs of 64.
TEST(Loader3ds, CorpusFilesAsTheChunkTreeSays) {
    struct Case {
        const char* file;
        size_t vertices, faces, texels;
        std::vector<dword> vertexRuns, faceRuns;
    } cases[] = {
        {"fels.3ds", 386, 768, 0, {85, 85, 85, 85, 46}, std::vector<dword>(12, 64)},
        {"test1.3ds", 32, 12, 32, {32}, {12}},
        {"RotatingCube.3DS", 26, 12, 26, {26}, {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Recorder rec;
        Bytes file = ReadAll(Corpus(c.file));
        ExpectAsReference(file, rec);
        EXPECT_EQ(rec.vertices.size(), c.vertices);
        EXPECT_EQ(rec.faces.size(), c.faces);
        EXPECT_EQ(rec.texels.size(), c.texels);
        EXPECT_EQ(rec.vertexRuns, c.vertexRuns);
        EXPECT_EQ(rec.faceRuns, c.faceRuns);
    }
    Recorder rec;
    // This corpus file is checked against the reference only, with no fixed counts.
    ExpectAsReference(ReadAll(Corpus("cubes_with_alpha.3DS")), rec);
}

TEST(Loader3ds, GeneratedModelsInEveryRunSize) {
    // The counts sit on and around the run sizes and their multiples (63, 64, 65, 85, 86, 170,
    // 171), so full runs, one-record remainders and single runs all occur.
    for (size_t count : {1u, 3u, 63u, 64u, 65u, 85u, 86u, 130u, 170u, 171u, 200u, 400u}) {
        SCOPED_TRACE(count);
        assetkit::Mesh m;
        m.name = "generated";
        for (size_t i = 0; i < count; ++i) {
            // Fractional and negative coordinates check that both readers truncate toward zero in
            // the same axes.
            m.vertices.push_back({float(i) * 0.75f - 50.3f, -float(i % 17) * 1.9f, float(i % 5) - 2.5f});
            m.texels.push_back({float(i) / float(count), 1.0f - float(i % 7) / 7.0f});
        }
        for (size_t i = 0; i < count; ++i)
            m.faces.push_back({uint16_t(i), uint16_t((i + 1) % count), uint16_t((i * 7) % count)});
        Recorder rec;
        ExpectAsReference(assetkit::encode3ds(m), rec);
        m.texels.clear();
        Recorder plain;
        // The same mesh without texels must give no texel runs, while still passing every other
        // check.
        ExpectAsReference(assetkit::encode3ds(m), plain);
        EXPECT_TRUE(plain.texelRuns.empty());
    }
}

// Vertex (1.9, 2.5, -3.7) becomes (x, -z, y) = (1.9, 3.7, 2.5), truncated to (1, 3, 2); the face
// (0, 1, 2) comes back reversed as (2, 1, 0) with white as its fourth word.
TEST(Loader3ds, AxesFacesAndNameAsStored) {
    assetkit::Mesh m;
    m.name = std::string(40, 'n');
    m.vertices = {{1.9f, 2.5f, -3.7f}, {-1.9f, -2.5f, 3.7f}, {0.0f, 0.0f, 0.0f}};
    m.faces = {{0, 1, 2}};
    Recorder rec;
    QLoader_3DS loader;
    Bytes file = assetkit::encode3ds(m);
    ASSERT_EQ(loader.Decode(&rec, file.data(), dword(file.size())), 0);
    ASSERT_EQ(rec.vertices.size(), 3u);
    EXPECT_EQ(rec.vertices[0], (Vec3{1, 3, 2}));
    EXPECT_EQ(rec.vertices[1], (Vec3{-1, -3, -2}));
    ASSERT_EQ(rec.faces.size(), 1u);
    EXPECT_EQ(rec.faces[0], (std::array<uint32_t, 4>{2, 1, 0, 0x00FFFFFF}));
    QLDR_3DSOBJECT object;
    ASSERT_TRUE(loader.FindObject(file.data(), dword(file.size()), &object));
    EXPECT_EQ(std::string(object.name), std::string(30, 'n'));
    EXPECT_EQ(object.vertices, 3);
}

// Chunk building for hand-made files.
void Put16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
// The length field is the body plus the 6-byte header plus lengthDelta, so a file can lie about a
// chunk: -6 on an empty body gives 0, -3 gives 3, and 5000 reaches past the data.
Bytes ChunkOf(uint16_t id, const Bytes& body, int64_t lengthDelta = 0) {
    Bytes b;
    Put16(b, id);
    Put32(b, uint32_t(int64_t(body.size() + 6) + lengthDelta));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}
// A mesh chunk with three vertices at (0,0,0), (20,0,0) and (0,0,20) and one face of 8 bytes:
// three indices and a zero flags word.
Bytes Triangle() {
    Bytes v, f;
    Put16(v, 3);
    for (float c : {0.f, 0.f, 0.f, 20.f, 0.f, 0.f, 0.f, 0.f, 20.f}) {
        uint32_t u;
        std::memcpy(&u, &c, 4);
        Put32(v, u);
    }
    Put16(f, 1);
    for (unsigned i : {0u, 1u, 2u, 0u})
        Put16(f, i);
    return ChunkOf(0x4100, Cat({ChunkOf(0x4110, v), ChunkOf(0x4120, f)}));
}
// An object chunk begins with its name; leaving out the terminating zero lets the name run into
// the body.
Bytes Named(const std::string& name, const Bytes& body, bool terminated = true) {
    Bytes n(name.begin(), name.end());
    if (terminated) n.push_back(0);
    return ChunkOf(0x4000, Cat({n, body}));
}
// The main header (6 bytes) and the 4-byte version chunk (10 bytes) come to 16 bytes, the offset
// at which RefRead starts looking for the editor.
Bytes FileOf(const Bytes& editorBody, const Bytes& after = {}) {
    return ChunkOf(0x4D4D, Cat({ChunkOf(0x0002, {3, 0, 0, 0}), ChunkOf(0x3D3D, editorBody), after}));
}

TEST(Loader3ds, HostileAndOddFiles) {
    const Bytes tri = Triangle();
    Bytes cameraBody;
    // A camera chunk body of 32 zero bytes, giving an object with no mesh.
    for (int i = 0; i < 32; ++i)
        cameraBody.push_back(0);
    Bytes shortVertex;
    // At 12 bytes per vertex, 18 bytes hold one whole vertex and half of the next.
    Put16(shortVertex, 100); // 100 vertices announced, 1.5 in the data
    for (int i = 0; i < 18; ++i)
        shortVertex.push_back(0x40);
    struct Case {
        const char* what;
        Bytes file;
        int32_t result;
        dword vertices, faces;
    } cases[] = {
        {"a plain triangle", FileOf(Named("tri", tri)), 0, 3, 1},
        {"two objects: the first only", FileOf(Cat({Named("a", tri), Named("b", Triangle())})), 0, 3, 1},
        {"a camera first", FileOf(Cat({Named("cam", ChunkOf(0x4700, cameraBody)), Named("b", tri)})), 0, 0,
         0},
        {"a 40-character name", FileOf(Named(std::string(40, 'x'), tri)), 0, 3, 1},
        {"an unterminated name", FileOf(Named("nameless", {}, false)), 0, 0, 0},
        {"not a 3DS file", Bytes{0x4C, 0x4D, 1, 2, 3}, 3, 0, 0},
        {"one byte", Bytes{0x4D}, 3, 0, 0},
        {"only the main header", Bytes{0x4D, 0x4D, 6, 0, 0, 0}, 0, 0, 0},
        {"a zero-length chunk", FileOf(Cat({ChunkOf(0x1234, {}, -6), Named("tri", tri)})), 0, 0, 0},
        {"a length below the header", FileOf(Named("tri", Cat({ChunkOf(0x4100, {}, -3), tri}))), 0, 0, 0},
        {"an editor longer than the data",
         ChunkOf(0x4D4D, Cat({ChunkOf(2, {3, 0, 0, 0}), ChunkOf(0x3D3D, Named("t", tri), 5000)})), 0, 3, 1},
        {"a wrapping length",
         FileOf(Cat({ChunkOf(0x0100, {1, 2, 3, 4}, -12 + 0x100000000ll), Named("tri", tri)})), 0, 0, 0},
        {"a vertex count beyond the data",
         FileOf(Named("cut", ChunkOf(0x4100, ChunkOf(0x4110, shortVertex)))), 0, 100, 0},
    };
    // Result 3 marks input rejected before any object is announced; every other case must announce
    // exactly one object, possibly an empty one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder rec;
        QLoader_3DS loader;
        EXPECT_EQ(loader.Decode(&rec, c.file.data(), dword(c.file.size())), c.result);
        if (c.result == 3) {
            EXPECT_EQ(rec.createCalls, 0);
            continue;
        }
        EXPECT_EQ(rec.createCalls, 1);
        EXPECT_EQ(rec.created.vertices, c.vertices);
        EXPECT_EQ(rec.created.polygons, c.faces);
        EXPECT_EQ(rec.vertices.size(), c.vertices);
        // The reference agrees wherever the tree is whole.
        if (c.file.size() > 16 && std::string(c.what).find("length") == std::string::npos) {
            RefModel ref = RefRead(c.file);
            EXPECT_EQ(rec.vertices.size(), ref.vertices.size());
        }
    }
    // A run cut short by the end of the data: what is missing arrives as zero.
    Bytes cut = FileOf(Named("cut", ChunkOf(0x4100, ChunkOf(0x4110, shortVertex))));
    Recorder rec;
    QLoader_3DS loader;
    ASSERT_EQ(loader.Decode(&rec, cut.data(), dword(cut.size())), 0);
    // 100 vertices are sent as a full run of 85 and a last run of 15, even though the data holds
    // fewer.
    ASSERT_EQ(rec.vertexRuns, (std::vector<dword>{85, 15}));
    EXPECT_EQ(rec.vertices[0], (Vec3{3, -3, 3})); // 0x40404040 is about 3.0
    // Vertex 1 has a whole x word and two bytes of its next word; in these cases everything past
    // the data reads as zero bytes, so its -z is 0 and every later vertex is at the origin.
    EXPECT_EQ(rec.vertices[1][0], 3);
    EXPECT_EQ(rec.vertices[1][1], 0);
    for (size_t i = 2; i < rec.vertices.size(); ++i)
        EXPECT_EQ(rec.vertices[i], (Vec3{0, 0, 0})) << i;
}

// Refusing LdrOnCreate with 2 makes Decode return 2 without any stream call; answering 9 on call k
// makes Decode return 9 after exactly k + 1 calls, so the first nonzero answer ends the load.
TEST(Loader3ds, TargetAnswersEndTheLoad) {
    assetkit::Mesh m = assetkit::box3ds(40, 40, 40);
    Bytes file = assetkit::encode3ds(m);
    QLoader_3DS loader;
    Recorder refused;
    refused.createAnswer = 2;
    EXPECT_EQ(loader.Decode(&refused, file.data(), dword(file.size())), 2);
    EXPECT_EQ(refused.runs, 0);
    for (int failing = 0; failing < 3; ++failing) {
        Recorder rec;
        rec.failRun = failing;
        EXPECT_EQ(loader.Decode(&rec, file.data(), dword(file.size())), 9);
        EXPECT_EQ(rec.runs, failing + 1);
    }
}

// Positions of an OBJ file written by assimp.
std::vector<std::array<double, 3>> ObjPositions(const std::string& path) {
    std::vector<std::array<double, 3>> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("v ", 0) != 0) continue;
        std::istringstream s(line.substr(2));
        std::array<double, 3> p;
        s >> p[0] >> p[1] >> p[2];
        out.push_back(p);
    }
    return out;
}

TEST(Loader3ds, AssimpSeesTheSameFels) {
    // The cross-check runs the assimp command-line tool and is skipped where it is not on the
    // path.
    if (system("command -v assimp >/dev/null 2>&1") != 0) GTEST_SKIP() << "assimp is not installed";
    qarn_files_test::TempDir dir;
    const std::string obj = dir.At("fels.obj"), infoFile = dir.At("info.txt");
    ASSERT_EQ(system(("assimp export '" + Corpus("fels.3ds") + "' '" + obj + "' >/dev/null 2>&1").c_str()),
              0);
    ASSERT_EQ(system(("assimp info '" + Corpus("fels.3ds") + "' > '" + infoFile + "' 2>&1").c_str()), 0);
    std::ifstream infoStream(infoFile);
    std::string info((std::istreambuf_iterator<char>(infoStream)), std::istreambuf_iterator<char>());
    // The exact column spacing of assimp's info output is part of the match.
    EXPECT_NE(info.find("Vertices:           386"), std::string::npos);
    EXPECT_NE(info.find("Faces:              768"), std::string::npos);

    std::multiset<Vec3> theirs, ours;
    for (const auto& p : ObjPositions(obj))
        theirs.insert({int32_t(std::trunc(p[0])), int32_t(std::trunc(-p[1])), int32_t(std::trunc(-p[2]))});
    Recorder rec;
    Bytes file = ReadAll(Corpus("fels.3ds"));
    QLoader_3DS loader;
    ASSERT_EQ(loader.Decode(&rec, file.data(), dword(file.size())), 0);
    ours.insert(rec.vertices.begin(), rec.vertices.end());
    EXPECT_EQ(theirs, ours);
}

// ---- The 3D object --------------------------------------------------------------------------

struct Core3D : TestCore {
    Core3D() : TestCore(true) {}
};

struct Model : Q3DSurface {
    // Every model in these tests is linked to the core before any other call.
    explicit Model(Core3D& core) { LinkQCD(&core.qcd); }
};

TEST(Object3D, LoadsThroughTheFifthSlotAndFromFiles) {
    Core3D core;
    ASSERT_TRUE(RegisterDisplayLoaders(&core.display));
    core.display.core = &core.qcd;
    Bytes cube = ReadAll(Corpus("RotatingCube.3DS"));
    Model m(core);
    // Capacities and counts in use both equal the file's counts (26 vertices, 12 faces).
    ASSERT_EQ(m.LoadModel(cube.data(), dword(cube.size()), 6), 0);
    EXPECT_EQ(m.vertexCapacity, 26u);
    EXPECT_EQ(m.polygonCapacity, 12u);
    EXPECT_EQ(m.VerticesInUse(), 26u);
    EXPECT_EQ(m.PolygonsInUse(), 12u);
    EXPECT_EQ(m.batch, 0);
    // The vertex normals were computed once, after the load.
    for (dword i = 0; i < 26; ++i) {
        const QVERTEX3D& v = m.vertices[i];
        // A zero-length normal would mean the vertex normals were never computed after the load.
        EXPECT_NE(int64_t(v.nx) * v.nx + int64_t(v.ny) * v.ny + int64_t(v.nz) * v.nz, 0) << i;
    }
    Model viaDisplay(core);
    EXPECT_EQ(core.display.CreateSurface(&viaDisplay, Corpus("fels.3ds").c_str()), 0);
    EXPECT_EQ(viaDisplay.polygonCapacity, 768u);
    // A file that cannot be read as a model and a missing file both give 1, while an empty buffer
    // gives 3.
    EXPECT_EQ(core.display.CreateSurface(&viaDisplay, Corpus("empty-invalid.3ds").c_str()), 1);
    EXPECT_EQ(core.display.CreateSurface(&viaDisplay, cube.data(), 0), 3);
    EXPECT_EQ(core.display.CreateSurface(&viaDisplay, "/nonexistent/model.3ds"), 1);
    // The two-count form creates an empty object with room for 5 vertices (and 7 polygons).
    EXPECT_EQ(core.display.CreateSurface(&viaDisplay, 5, 7), 0);
    EXPECT_EQ(viaDisplay.vertexCapacity, 5u);
    // A model whose first object holds no mesh is refused as empty.
    Bytes camera = FileOf(Cat({Named("cam", ChunkOf(0x4700, Bytes(32, 0))), Named("b", Triangle())}));
    // Only the first named object counts, so a camera in front of a real mesh leaves nothing to
    // load.
    EXPECT_EQ(m.LoadModel(camera.data(), dword(camera.size()), 6), 1);
}

TEST(Object3D, CreateAndFree) {
    Core3D core;
    Model m(core);
    // A zero count on either side is refused with 1.
    EXPECT_EQ(m.Create(0, 5), 1);
    EXPECT_EQ(m.Create(5, 0), 1);
    ASSERT_EQ(m.Create(4, 3), 0);
    EXPECT_EQ(m.ambient, 64u);
    EXPECT_EQ(m.intensity, 64u);
    for (dword i = 0; i < 3; ++i) {
        // A fresh object has every polygon corner pointing at vertex 0, the draw list in polygon
        // order, and no texture.
        EXPECT_EQ(m.polygons[i].corner[0], &m.vertices[0]);
        EXPECT_EQ(m.drawList[i], &m.polygons[i]);
        EXPECT_EQ(m.polygons[i].texture, nullptr);
    }
    // A failed allocation leaves the object with no vertex array and zero capacity.
    EXPECT_EQ(m.Create(0x7FFFFFFF, 0x7FFFFFFF), 2); // sizes beyond 32 bits
    EXPECT_EQ(m.vertices, nullptr);
    EXPECT_EQ(m.vertexCapacity, 0u);
    Q3DSurface unlinked;
    EXPECT_EQ(unlinked.Create(3, 3), 2);
    // Calls on an object without arrays do nothing.
    unlinked.SetVertex(0, 1, 2, 3);
    unlinked.SetPolygon(0, 0, 1, 2, 0);
    unlinked.SetPolygon(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0);
    unlinked.SetColor(0xFF);
    unlinked.Rotate(1, 2, 3);
    unlinked.Scale(1, 2, 3);
    unlinked.Translate(1, 2, 3);
    unlinked.Reset();
    unlinked.BindTexture(nullptr);
    unlinked.PolygonNormals();
    EXPECT_EQ(unlinked.VerticesInUse(), 0u);
}

TEST(Object3D, PolygonNormalsAsThePartComputesThem) {
    Core3D core;
    Model m(core);
    ASSERT_EQ(m.Create(6, 2), 0);
    m.SetVertex(0, 0, 0, 0);
    m.SetVertex(1, 100, 0, 0);
    m.SetVertex(2, 0, 100, 0);
    m.SetPolygon(0, 0, 1, 2, 0xFFFFFF);
    const QPOLYGON3D& p = m.polygons[0];
    // The normal's length grows with the triangle: legs of 100 give 65641 and legs of 1 give 256,
    // so the mean at a shared position is weighted by size.
    EXPECT_EQ((Vec3{p.nx, p.ny, p.nz}), (Vec3{0, 0, 65641}));
    EXPECT_EQ((Vec3{p.wnx, p.wny, p.wnz}), (Vec3{0, 0, 65641}));
    m.SetVertex(3, 0, 0, 0);
    m.SetVertex(4, 1, 0, 0);
    m.SetVertex(5, 0, 1, 0);
    m.SetPolygon(1, 3, 4, 5, 0xFFFFFF);
    EXPECT_EQ((Vec3{m.polygons[1].nx, m.polygons[1].ny, m.polygons[1].nz}), (Vec3{0, 0, 256}));
    // Vertices 0 and 3 share a position: both take the mean of the two polygons' normals.
    EXPECT_EQ(m.vertices[0].nz, (65641 + 256) / 2);
    EXPECT_EQ(m.vertices[3].nz, (65641 + 256) / 2);
    EXPECT_EQ(m.vertices[1].nz, 65641);
    EXPECT_EQ(m.vertices[3].wnz, (65641 + 256) / 2);
    // polygonTop and vertexTop are one past the highest index set, 2 and 6 here.
    EXPECT_EQ(m.polygonTop, 2u);
    EXPECT_EQ(m.vertexTop, 6u);
}

// The Part's vertex normal, a pass over every polygon corner for every vertex.
void NaiveVertexNormals(const Q3DSurface& m, std::vector<Vec3>& out) {
    out.assign(m.vertexTop, Vec3{0, 0, 0});
    for (dword i = 0; i < m.vertexTop; ++i) {
        const QVERTEX3D& v = m.vertices[i];
        int64_t s[3] = {0, 0, 0}, k = 0;
        for (dword n = 0; n < m.polygonTop; ++n) {
            if (!m.polygonUsed[n]) continue;
            const QPOLYGON3D& p = m.polygons[n];
            for (const QVERTEX3D* c : p.corner)
                if (c->x == v.x && c->y == v.y && c->z == v.z) {
                    s[0] += p.nx;
                    s[1] += p.ny;
                    s[2] += p.nz;
                    ++k;
                }
        }
        if (k)
            out[i] = {int32_t(s[0] / k), int32_t(s[1] / k), int32_t(s[2] / k)};
        else
            out[i] = {v.nx, v.ny, v.nz};
    }
}

// The reference is taken before EndList and the object's normals after it, so EndList must produce
// the same per-vertex normals in one step.
TEST(Object3D, VertexNormalsMatchTheQuadraticRuleOnRandomMeshes) {
    Core3D core;
    std::mt19937 rng(13);
    for (int round = 0; round < 20; ++round) {
        Model m(core);
        const dword nv = 4 + rng() % 60, np = 1 + rng() % 80;
        ASSERT_EQ(m.Create(nv, np), 0);
        m.StartList();
        // Few distinct positions, so many vertices share one; some vertices stay unset.
        for (dword i = 0; i < nv; ++i)
            if (rng() % 8)
                m.SetVertex(i, int32_t(rng() % 5) * 40 - 80, int32_t(rng() % 4) * 40,
                            int32_t(rng() % 3) * 30);
        for (dword n = 0; n < np; ++n)
            if (rng() % 6) m.SetPolygon(n, rng() % nv, rng() % nv, rng() % nv, 0xFFFFFF);
        std::vector<Vec3> want;
        NaiveVertexNormals(m, want);
        m.EndList();
        for (dword i = 0; i < m.vertexTop; ++i)
            EXPECT_EQ((Vec3{m.vertices[i].nx, m.vertices[i].ny, m.vertices[i].nz}), want[i])
                << round << " " << i;
    }
}

TEST(Object3D, PositionFormFindsOrMakesVertices) {
    Core3D core;
    Model m(core);
    ASSERT_EQ(m.Create(4, 3), 0);
    // The position form looks up each corner by position and makes a new vertex for any position
    // not yet present.
    m.SetPolygon(0, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0x123456);
    EXPECT_EQ(m.VerticesInUse(), 3u);
    EXPECT_EQ(m.polygons[0].corner[1], &m.vertices[1]);
    // (10,0,0) and (0,10,0) are found as vertices 1 and 2, and only (10,10,0) is made, as vertex
    // 3.
    m.SetPolygon(1, 10, 0, 0, 0, 10, 0, 10, 10, 0, 0x654321); // two found, one made
    EXPECT_EQ(m.VerticesInUse(), 4u);
    EXPECT_EQ(m.polygons[1].corner[0], &m.vertices[1]);
    EXPECT_EQ(m.polygons[1].corner[2], &m.vertices[3]);
    EXPECT_EQ(m.PolygonsInUse(), 2u);
    // A full array that holds none of the three positions: the polygon stays unset.
    m.SetPolygon(2, 50, 0, 0, 60, 0, 0, 50, 60, 0, 0x111111);
    EXPECT_EQ(m.PolygonsInUse(), 2u);
    EXPECT_EQ(m.polygons[2].colour, 0u);
    // Out-of-range indices are ignored.
    m.SetPolygon(0, 0, 1, 9, 0);
    EXPECT_EQ(m.polygons[0].colour, 0x123456u);
    m.SetColor(0xABCDEF);
    // The one-argument SetColor reaches polygon 2 as well, even though it was never set.
    EXPECT_EQ(m.polygons[2].colour, 0xABCDEFu);
    m.SetColor(1, 0x010203);
    EXPECT_EQ(m.polygons[1].colour, 0x010203u);
    QVERTEX3D v{};
    m.GetVertex(&v, 3);
    // GetVertex returns 24.8 fixed-point values, so the 10 given to SetPolygon comes back as 2560.
    EXPECT_EQ(v.x, 10 * 256);
    EXPECT_EQ(v.y, 10 * 256);
}

TEST(Object3D, TransformsTouchWorkingCopiesOnly) {
    Core3D core;
    Model m(core);
    ASSERT_EQ(m.Create(3, 1), 0);
    m.SetVertex(0, 1, 0, 0);
    m.SetVertex(1, 0, 1, 0);
    m.SetVertex(2, -3, 5, 7);
    m.SetPolygon(0, 0, 1, 2, 0xFFFFFF);
    struct ScaleCase {
        int32_t factor;
        int32_t before, after; // 24.8 working x of vertex 2 before and after
    } scales[] = {{65536, -3 * 256 + 77, -3 * 256},
                  {131072, -3 * 256, -6 * 256},
                  {32768, 5 * 256, 640},
                  {65536 + 128, 100 * 256 + 255, 100 * 256}};
    for (const ScaleCase& c : scales) {
        m.vertices[2].wx = c.before;
        m.Scale(c.factor, 65536, 65536);
        EXPECT_EQ(m.vertices[2].wx, c.after) << c.factor;
    }
    m.Reset();
    // A turn of 1024 is a quarter turn: (1,0,0) about z lands on (0,1), which is 256 in 24.8.
    m.Rotate(0, 0, 1024);
    EXPECT_NEAR(m.vertices[0].wx, 0, 2);
    EXPECT_NEAR(m.vertices[0].wy, 256, 2);
    // About y the turn is x' = c x - s z, z' = c z + s x.
    m.Reset();
    m.Rotate(0, 1024, 0);
    EXPECT_NEAR(m.vertices[2].wx, -7 * 256, 4);
    EXPECT_NEAR(m.vertices[2].wz, -3 * 256, 4);
    m.Reset();
    // About x, (-3, 5, 7) goes to y = -7, z = 5, so the turn is y' = c y - s z, z' = c z + s y.
    m.Rotate(1024, 0, 0);
    EXPECT_NEAR(m.vertices[2].wy, -7 * 256, 4);
    EXPECT_NEAR(m.vertices[2].wz, 5 * 256, 4);
    // The normals turn with the positions; the model values stay.
    const int32_t nz = m.polygons[0].nz;
    m.Reset();
    m.Rotate(1024, 0, 0);
    EXPECT_EQ(m.polygons[0].nz, nz);
    // The model normal stays, while the working normal turns from +z to -y, with a tolerance for
    // rounding.
    EXPECT_NEAR(m.polygons[0].wny, -(nz >> 8) * 256, 512);
    m.Translate(256, -512, 1024);
    // Translate changes working positions only; the model z stays 7 in 24.8.
    EXPECT_EQ(m.vertices[2].z, 7 * 256);
    m.Reset();
    m.Translate(256, -512, 1024);
    // Translate takes 24.8 amounts: (1, -2, 4) moves (-3, 5, 7) to (-2, 3, 11).
    EXPECT_EQ((Vec3{m.vertices[2].wx, m.vertices[2].wy, m.vertices[2].wz}),
              (Vec3{-2 * 256, 3 * 256, 11 * 256}));
    m.Reset();
    EXPECT_EQ(m.vertices[2].wx, -3 * 256);
    EXPECT_EQ(m.polygons[0].wnz, nz);
}

TEST(Object3D, LightSourceAndLevels) {
    Core3D core;
    Model m(core);
    ASSERT_EQ(m.Create(3, 1), 0);
    m.SetLightSource(128, 128, -128, 48, 32);
    // Here the light vector's x and z come out with the opposite sign of the arguments and y keeps
    // its sign; a zero direction stays zero, and (0, 0, -1) becomes 65536.
    EXPECT_EQ((Vec3{m.lightX, m.lightY, m.lightZ}), (Vec3{-37957, 37957, 37957}));
    EXPECT_EQ(m.ambient, 48u);
    EXPECT_EQ(m.intensity, 32u);
    m.SetLightSource(0, 0, 0, 10, 20);
    EXPECT_EQ((Vec3{m.lightX, m.lightY, m.lightZ}), (Vec3{0, 0, 0}));
    m.SetLightSource(0, 0, -1, 64, 32);
    EXPECT_EQ(m.lightZ, 65536);
    struct Level {
        Vec3 normal;
        dword ambient, intensity, level;
    } levels[] = {
        {{0, 0, 65536}, 64, 32, 256}, // facing squarely: 8 * intensity, capped
        {{0, 0, 65536}, 48, 16, 48 + 128},
        {{0, 0, -65536}, 48, 32, 48}, // facing away: ambient only
        {{0, 46341, 46341}, 40, 16, 40 + ((181 * 256) * 16u >> 13)},
        {{0, 0, 65536}, 300, 0, 256}, // capped at 256
    };
    for (const Level& l : levels) {
        m.SetLightSource(0, 0, -1, l.ambient, l.intensity);
        EXPECT_EQ(m.LightLevel(l.normal[0], l.normal[1], l.normal[2]), l.level);
    }
}

TEST(Object3D, TexturesBindAndTexelsArrive) {
    Core3D core;
    Q2DSurface tex;
    tex.LinkQCD(&core.qcd);
    ASSERT_EQ(tex.Create(16, 8, QFMT_XRGB8888, 1), 0);
    Model m(core);
    ASSERT_EQ(m.Create(4, 2), 0);
    m.SetVertex(0, 0, 0, 0);
    m.SetVertex(1, 10, 0, 0);
    m.SetVertex(2, 0, 10, 0);
    m.SetVertex(3, 10, 10, 0);
    m.SetPolygon(0, 0, 1, 2, 0xFFFFFF);
    m.SetPolygon(1, 1, 3, 2, 0xFFFFFF);
    // Per-vertex texels set every corner of every polygon that uses the vertex.
    int32_t texels[4][3] = {{0, 0, 1}, {256, 0, 1}, {0, 256, 1}, {256, 256, 1}};
    QLDR_3DCALLBACKINFO info{};
    info.perVertexTexels = 1;
    info.data = texels;
    info.bytes = sizeof texels;
    EXPECT_EQ(m.LdrOnTexelStream(&info), 0);
    EXPECT_EQ(info.texelIndex, 4u);
    EXPECT_EQ(m.polygons[0].u[1], 256);
    // Polygon 1 has corners (1, 3, 2), so its first u is vertex 1's 256 and its second v is vertex
    // 3's 256.
    EXPECT_EQ(m.polygons[1].u[0], 256);
    EXPECT_EQ(m.polygons[1].v[1], 256);
    m.BindTexture(&tex);
    // Binding scales u by 64 and v by 32, four times the 16 × 8 texture's size.
    EXPECT_EQ(m.polygons[1].u[0], 256 * 64);
    EXPECT_EQ(m.polygons[1].v[1], 256 * 32);
    EXPECT_EQ(m.polygons[0].texture, &tex);
    m.BindTexture(&tex); // bound twice: multiplied twice
    EXPECT_EQ(m.polygons[1].u[0], 256 * 64 * 64);
    m.BindTexture(nullptr);
    EXPECT_EQ(m.polygons[1].texture, nullptr);
    // Unbinding clears the texture pointer but leaves the scaled coordinates as they are.
    EXPECT_EQ(m.polygons[1].u[0], 256 * 64 * 64);

    // Per-polygon records: six coordinates and a slot; binding by slot.
    struct Rec {
        // One 28-byte record per polygon: u and v for each corner in turn, then the slot byte and
        // padding.
        int32_t c[6];
        uint8_t slot, pad[3];
    } recs[2] = {{{1, 2, 3, 4, 5, 6}, 2, {}}, {{7, 8, 9, 10, 11, 12}, 0, {}}};
    info = QLDR_3DCALLBACKINFO{};
    info.data = recs;
    info.bytes = sizeof recs;
    EXPECT_EQ(m.LdrOnTexelStream(&info), 0);
    EXPECT_EQ(m.polygons[0].u[1], 3);
    EXPECT_EQ(m.polygons[0].v[2], 6);
    EXPECT_EQ(m.polygons[0].textureSlot, 2);
    // Polygon 0 (slot 2) is bound and scaled, while polygon 1 (slot 0) keeps its texture pointer
    // empty and its raw coordinates.
    m.BindTexture(1, &tex);
    EXPECT_EQ(m.polygons[0].texture, &tex);
    EXPECT_EQ(m.polygons[0].u[0], 64);
    EXPECT_EQ(m.polygons[1].texture, nullptr);
    EXPECT_EQ(m.polygons[1].u[0], 7);
    // This form sets polygon 1's six coordinates and scales them by the texture's factors, so the
    // 5 and 6 become 320 and 192.
    m.BindTexture(1, 1, 2, 3, 4, 5, 6, &tex);
    EXPECT_EQ(m.polygons[1].u[2], 5 * 64);
    EXPECT_EQ(m.polygons[1].v[2], 6 * 32);
    Q2DSurface empty;
    // A surface with no size leaves both the texture and the coordinates unchanged.
    m.BindTexture(1, 9, 9, 9, 9, 9, 9, &empty); // no size: nothing changes
    EXPECT_EQ(m.polygons[1].u[2], 5 * 64);
    m.BindTexture(1, 9, 9, 9, 9, 9, 9, nullptr);
    EXPECT_EQ(m.polygons[1].texture, nullptr);
    EXPECT_EQ(m.polygons[1].u[2], 5 * 64);
}

TEST(Object3D, HostileCountsLoadQuickly) {
    Core3D core;
    ASSERT_TRUE(RegisterDisplayLoaders(&core.display));
    // 65535 vertices at few positions and 65535 faces, with a mapping list.
    assetkit::Mesh mesh;
    // 65535 is the largest count the 16-bit list fields hold; the positions repeat over 7 × 11 ×
    // 13 = 1001 points, so many vertices share one.
    for (int i = 0; i < 65535; ++i) {
        mesh.vertices.push_back({float(i % 7) * 20, float(i % 11) * 20, float(i % 13) * 20});
        mesh.texels.push_back({0.5f, 0.5f});
        mesh.faces.push_back({uint16_t(i), uint16_t((i + 1) % 65535), uint16_t((i + 5) % 65535)});
    }
    Bytes file = assetkit::encode3ds(mesh);
    Model m(core);
    ASSERT_EQ(m.LoadModel(file.data(), dword(file.size()), 6), 0);
    EXPECT_EQ(m.PolygonsInUse(), 65535u);
    // A texel of 0.5 arrives as 128 in 8 fractional bits and stays unscaled, since no texture is
    // bound.
    EXPECT_EQ(m.polygons[65534].u[2], 128);
}

} // namespace
