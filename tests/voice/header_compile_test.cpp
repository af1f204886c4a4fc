// The generated header compiles as C, and its initializer holds the voice file byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>

#include "voice/voicepool.h"
#include "voicetestutil.h"

using namespace voicetest;

// Generates the voice files, then writes a C program that includes VoiceData.h and lays a packed
// struct over its VOICE_DATA initializer. The program is compiled with the configured C compiler
// and run against the .voc file; exit 0 means the bytes are equal.
TEST(VoiceHeader, CompilesAndMatchesTheVoiceFile) {
#ifndef VORLANTA_C_COMPILER
    GTEST_SKIP() << "no C compiler";
#else
    TempDir temp("header_compile");
    const VoicePaths paths = MakeFixture(temp.dir);  // its comments hold "*/"
    VoiceAliases aliases;
    Messages m;
    CVoicePool pool;
    ASSERT_TRUE(GenerateVoiceFiles(paths, aliases, pool, m));
    // Sizes the struct's Data array: the first 64 bytes are the named header fields.
    const size_t total = fs::file_size(paths.voc);

    WriteFile(temp.dir / "types.h",
              "typedef unsigned int UINT32;\ntypedef unsigned short UINT16;\ntypedef unsigned char UINT8;\n");
    // The program exits with 2 when the file cannot be opened or there is not exactly one image, 3
    // when the file's length differs (it reads one byte more to see extra bytes), and 1 when the
    // contents differ.
    WriteFile(temp.dir / "main.c",
              "#include <stdio.h>\n#include <string.h>\n#include \"VoiceData.h\"\n"
              "struct __attribute__((packed)) VoiceImage {\n"
              "  UINT32 TotalLength; UINT16 Version; UINT8 Language; UINT8 Flags;\n"
              "  UINT32 FormulaCount, VoiceActionCount, PhraseCount; UINT16 DataCRC;\n"
              "  UINT8 Reserved[40]; UINT16 HeaderCRC; UINT8 Data[" + std::to_string(total - 64) + "];\n"
              "};\n"
              "static const struct VoiceImage images[] = { VOICE_DATA };\n"
              "int main(int argc, char** argv) {\n"
              "  static unsigned char voc[sizeof images[0] + 1];\n"
              "  FILE* f = fopen(argv[1], \"rb\");\n"
              "  if (!f || sizeof images / sizeof images[0] != 1) return 2;\n"
              "  if (fread(voc, 1, sizeof voc, f) != sizeof images[0]) return 3;\n"
              "  return memcmp(&images[0], voc, sizeof images[0]) != 0;\n"
              "}\n");
    const std::string dir = temp.dir.string();
    // Paths are single-quoted for the shell; the compiler's errors go to cc.log, which is shown
    // when compiling fails.
    const std::string compile = std::string(VORLANTA_C_COMPILER) + " -std=c99 -o '" + dir + "/check' '" + dir +
                                "/main.c' -I '" + dir + "' 2> '" + dir + "/cc.log'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << ReadFile(temp.dir / "cc.log");
    EXPECT_EQ(std::system(("'" + dir + "/check' '" + paths.voc + "'").c_str()), 0);
#endif
}
