// Records its arguments: one line per start, "argc" then each argument hex-encoded,
// so blanks, quotes and line breaks inside an argument survive the trip.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* target = std::getenv("VELMORA_RECORD_FILE");
    if (!target || !*target)
        return 2;
    std::FILE* out = std::fopen(target, "ab");
    if (!out)
        return 3;
    std::fprintf(out, "%d", argc - 1);
    for (int i = 1; i < argc; ++i) {
        std::fputc(' ', out);
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(argv[i]); *p; ++p)
            std::fprintf(out, "%02x", *p);
        if (!*argv[i])
            std::fputs("-", out); // an empty argument
    }
    std::fputc('\n', out);
    std::fclose(out);
    return 0;
}
