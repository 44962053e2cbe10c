// Allocation-failure sweeps: a load run again and again with block_alloc failing at its k-th
// request, for k from 1 to the number of blocks a whole load asks for, each run checked for what
// a failure must leave behind:
//   - the load returns (a crash or a sanitizer report ends the test program) and says it failed
//     (or, for content loaded in the forgiving mode, left something out with a warning);
//   - a logged line says that memory ran out (and, where the load asks for it, every such line
//     names what was being loaded);
//   - after the owners' release, every block still held was made where a whole load also leaves
//     blocks for block_free_all (the scene and object records, by design); a block made anywhere
//     else is one that a failure path forgot to give back. After block_free_all none is held;
//   - the next load, with the heap whole again, loads and asks for as many blocks as the first.
//
// Call sites are told apart by the return addresses of the frames above block_alloc (deep enough
// to see through the object reader's allocation helpers). By default every call site is failed at
// its first request and a spread of the other requests besides; TAVRIX_SWEEP=full fails every
// request (tests/sweep.sh). Library allocations (SDL, Mesa, libjpeg, stb, OpenSubdiv) are not
// failed here.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SweepLoad {
    std::string name;
    std::function<int()> load;     // 0 when everything loaded
    std::function<void()> release; // the owners' release of what load made (block_free_all follows)
    bool forgiving = false;        // a failure may leave something out with a warning and load
    std::string names = "";        // when set, every line that says memory ran out must name it
};

struct SweepResult {
    int calls = 0; // blocks a whole load asks for
    int sites = 0; // distinct call sites among them
    int tried = 0; // loads run with one request failing
};

// Runs the sweep of load, reporting every fault it finds as a test failure (the first few of
// each kind, with the call number and the call site named by addr2line).
SweepResult sweep_run(const SweepLoad& load);

// 1 when TAVRIX_SWEEP=full asks for every request to be failed.
int sweep_full(void);
