// Files made and read back in code, for the tests, the benchmarks and the show generator: a
// temporary folder that removes itself, scopes for the working folder and an environment variable,
// and whole-file reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under TAVRIX_TEST_TMP (or the system's temporary folder), removed with its
// contents.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string at(const std::string& relative) const;
    // Writes bytes to relative (creating folders on the way); returns the full path.
    std::string write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    std::string write(const std::string& relative, const std::string& text) const;

  private:
    std::string path_;
};

// The whole file, or nothing when it cannot be read.
std::vector<uint8_t> read_file_bytes(const std::string& path);
bool file_exists(const std::string& path);

// Sets an environment variable for the life of the object, restoring the old value after.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::string old_;
    bool had_old_;
};

// Changes the current directory for the life of the object.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& path);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    std::string old_;
};
