// One displayed frame of flight: the classic model's step against the real
// model's four physics steps (1/60 s at 240 Hz), each aircraft in the air
// in a turning climb, and on its wheels rolling; with the integrator's
// midpoint iterations a step.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "flight/air.h"
#include "flight/flight.h"
#include "flight/matrix.h"
#include "flight/real.h"
#include "pc/clock.h"
#include "scenery/objects.h"
#include "state/kex.h"

namespace {

const char* const FLEET[] = {"cadet", "glider", "jet", "stunt", "bipe"};

REAL_AIRCRAFT* prepared(int index) {
    std::filesystem::current_path(std::string(KEX_SOURCE_DIR) + "/data");
    static REAL_AIRCRAFT a;
    FDM d;
    if (read_fdm((std::string(FLEET[index]) + ".fdm").c_str(), &d) != 0) return nullptr;
    real_prepare(&a, &d);
    return &a;
}

void BM_RealFrameInTheAir(benchmark::State& state) {
    REAL_AIRCRAFT* a = prepared((int)state.range(0));
    if (!a) return state.SkipWithError("no description");
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double origin[3] = {0, 0, 1000};
    real_place(a, origin, R);
    a->s.v[1] = 15;
    a->c = REAL_CONTROLS{0.2, 0.3, 0.1, 0.7};
    double iterations = 0, steps = 0;
    for (auto _ : state) {
        for (int k = 0; k < PHYSICS_HZ / 60; k++) real_step(a, 1.0 / PHYSICS_HZ), iterations += a->iterations, steps++;
        benchmark::DoNotOptimize(a->s);
        if (a->s.x[2] < 100) real_place(a, origin, R), a->s.v[1] = 15;
    }
    state.counters["iterations"] = iterations / steps;
    state.SetLabel(FLEET[state.range(0)]);
}
BENCHMARK(BM_RealFrameInTheAir)->DenseRange(0, 4);

void BM_RealFrameOnTheWheels(benchmark::State& state) {
    REAL_AIRCRAFT* a = prepared((int)state.range(0));
    if (!a) return state.SkipWithError("no description");
    a->c = REAL_CONTROLS{0, 0, 0.2, 0.5};
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double origin[3] = {0, 0, -10};
    int frame = 0;
    double iterations = 0, steps = 0;
    for (auto _ : state) {
        for (int k = 0; k < PHYSICS_HZ / 60; k++) real_step(a, 1.0 / PHYSICS_HZ), iterations += a->iterations, steps++;
        benchmark::DoNotOptimize(a->s);
        if (++frame % 120 == 0) real_place(a, origin, R);  // back to the start before it leaves the ground
    }
    state.counters["iterations"] = iterations / steps;
    state.SetLabel(FLEET[state.range(0)]);
}
BENCHMARK(BM_RealFrameOnTheWheels)->DenseRange(0, 4);

void BM_ClassicFrame(benchmark::State& state) {
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = i == j;
    position = POINT{0, 0, 100, 0, 0, 0};
    speed = 1.0, stall = 0.2, ajoy = 5, aspeed = 0.001, ejoy = 3, espeed = 0.001;
    for (auto _ : state) {
        flyplane();
        benchmark::DoNotOptimize(xform);
        position.z = 100;
    }
}
BENCHMARK(BM_ClassicFrame);

// The classic step in the air (--wind 4 --gusts moderate --thermals 4),
// with the air's share of the frame: the step reads the air at the
// aircraft and its wingtips; the windsock (and, with range 1, the thermal
// aid's marks) is built and projected for the status record. Range 0 of
// BM_ClassicFrameAndObjects is calm: the step alone.
void BM_ClassicFrameAndObjects(benchmark::State& state) {
    int in_the_air = state.range(0) > 0;
    AIR_SETTINGS a = {in_the_air, 4.0, 0.0, AIR_GUSTS_MODERATE, 4.0, 1};
    air_setup(&a);
    air_thermal_aid = state.range(0) == 2;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) xform[i][j] = view[i][j] = i == j;
    view_position = POINT{};
    position = POINT{0, 200, 100, 0, 0, 0};
    speed = 1.0, stall = 0.2, ajoy = 5, aspeed = 0.001, ejoy = 3, espeed = 0.001;
    static PC_OBJECTS objects;
    int frame = 0;
    for (auto _ : state) {
        pc_ns += 16666667;   // the air moves on with emulated time
        flyplane();
        if (in_the_air) field_objects(&objects, nullptr);
        benchmark::DoNotOptimize(xform);
        benchmark::DoNotOptimize(objects);
        position.z = 100;
        if (++frame % 600 == 0) position.x = 0, position.y = 200, speed = 1.0;
    }
    state.SetLabel(in_the_air ? (air_thermal_aid ? "in the air, with the thermal aid" : "in the air") : "calm");
    AIR_SETTINGS calm = {};
    air_setup(&calm);
    air_thermal_aid = 0;
}
BENCHMARK(BM_ClassicFrameAndObjects)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
