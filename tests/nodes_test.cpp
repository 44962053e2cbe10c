// LWO3 node surfaces mapped onto the shading record (object/nodes.h).
#include "object/object_load.h"
#include "content/writer/corpus_locate.h"
#include "storage/file.h"
#include "tests/support/object_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class NodesCorpusTest : public ObjectFixture {};

struct CorpusBox {
    const char* file;
    int layers;
};

const CorpusBox CORPUS_BOXES[] = {
    {"box0.lwo", 1}, {"box1.lwo", 1}, {"box1-uv.lwo", 1}, {"box2-uv.lwo", 2}, {"box3-uv-layers.lwo", 3},
};

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(NodesCorpusTest, WarningCount) {
    std::string corpus = corpus_locate_dir();
    if (corpus.empty()) GTEST_SKIP() << "no corpus";
    for (const CorpusBox& box : CORPUS_BOXES) {
        std::string path = corpus + "/blender/LWO3/box/" + box.file;
        std::vector<uint8_t> bytes = read_bytes(path);
        FileBuffer file = {};
        text_copy(file.path, sizeof file.path, path.c_str());
        file.size = static_cast<uint32_t>(bytes.size());
        file.data = bytes.data();
        int warnings = 0;
        for (int layer = 1; layer <= box.layers; layer++) {
            reset();
            ObjectRequest request = {layer, SUBPATCH_DEFAULT_LEVEL, 0};
            ASSERT_EQ(object_load_layer(&object, path.c_str(), &file, &request, 1.0f), 0);
            for (const std::string& line : log.lines) warnings += line.find("Warning") != std::string::npos;
            for (const std::string& line : log.lines) printf("  %s\n", line.c_str());
        }
        printf("%s: %d warnings\n", box.file, warnings);
    }
}
