// The cost of one power reading through each source, side by side in one
// run: a hwmon power file, an energy counter, the stand-in NVML library, a
// trivial nvidia-smi spawned without a shell, and the popen path voltrace
// used before (a shell, then the same program). Wall and CPU time, the CPU
// time of the children included; medians over interleaved rounds.
//   power_read_bench [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/power/hwmon_source.hpp"
#include "app/power/nvml_source.hpp"
#include "app/power/smi_source.hpp"

namespace {

double cpu_seconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        getrusage(who, &u);
        total += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Method {
    Method(const char* n, int b, std::function<bool()> r) : name(n), batch(b), read(std::move(r)) {}
    const char* name;
    int batch;                    // readings per round
    std::function<bool()> read;   // one reading; false when it gave none
    std::vector<double> wall_us;  // per reading, one entry a round
    std::vector<double> cpu_us;
    int failures = 0;
};

// A reading that runs in a child is waited for in short sleeps, as the
// event loop waits for it in slices.
bool finished_reading(PowerSource& source) {
    Reading r = source.read();
    while (r.outcome == Outcome::pending) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        r = source.poll();
    }
    return r.outcome == Outcome::reading || r.outcome == Outcome::baseline;
}

bool popen_reading() {
    FILE* pipe = popen("nvidia-smi --query-gpu=power.draw --format=csv,noheader,nounits 2>/dev/null", "r");
    if (!pipe) return false;
    char line[64];
    bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return got && std::atof(line) > 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    char dir[] = "/tmp/voltrace-power-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    std::string power_dir = std::string(dir) + "/power", energy_dir = std::string(dir) + "/energy";
    std::string bin = std::string(dir) + "/bin";
    std::system(("mkdir -p " + power_dir + " " + energy_dir + " " + bin).c_str());
    std::ofstream(power_dir + "/power1_average") << "45000000\n";
    std::ofstream(energy_dir + "/energy1_input") << "123456789\n";
    std::system(("cp " BENCH_FAKE_SMI " " + bin + "/nvidia-smi").c_str());
    setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    unsetenv("NVML_STANDIN_LOG");

    auto power = hwmon_source(power_dir, power_dir, "hwmon0");
    auto energy = hwmon_source(energy_dir, energy_dir, "hwmon1");
    auto nvml = nvml_source({BENCH_NVML_STANDIN}, std::string(dir) + "/no-pci");
    auto smi = nvidia_smi_source(std::string(dir) + "/no-pci");
    // The first reads choose the file and load the library: not what a tick pays.
    finished_reading(*power);
    finished_reading(*energy);
    if (!finished_reading(*nvml)) std::printf("the NVML stand-in did not answer\n");

    std::vector<Method> methods;
    methods.emplace_back("hwmon power file", 2000, [&] { return finished_reading(*power); });
    methods.emplace_back("energy counter", 2000, [&] { return finished_reading(*energy); });
    methods.emplace_back("NVML stand-in", 2000, [&] { return finished_reading(*nvml); });
    methods.emplace_back("nvidia-smi, posix_spawnp", 40, [&] { return finished_reading(*smi); });
    methods.emplace_back("nvidia-smi, popen (old)", 40, popen_reading);

    for (int round = 0; round < rounds; ++round) {
        for (Method& m : methods) {
            double w0 = wall_seconds(), c0 = cpu_seconds();
            for (int i = 0; i < m.batch; ++i) m.failures += !m.read();
            m.wall_us.push_back((wall_seconds() - w0) / m.batch * 1e6);
            m.cpu_us.push_back((cpu_seconds() - c0) / m.batch * 1e6);
        }
    }
    const Method& old = methods.back();
    std::printf("one reading, median of %d rounds (microseconds; CPU includes children)\n", rounds);
    std::printf("%-26s %12s %12s %10s %10s\n", "source", "wall", "cpu", "wall/old", "cpu/old");
    for (const Method& m : methods) {
        std::printf("%-26s %12.1f %12.1f %10.4f %10.4f%s\n", m.name, median(m.wall_us), median(m.cpu_us),
                    median(m.wall_us) / median(old.wall_us), median(m.cpu_us) / median(old.cpu_us),
                    m.failures ? "  (some readings failed)" : "");
    }
    std::system((std::string("rm -rf ") + dir).c_str());
    return 0;
}
