// Building and laying out a 200-item list from a package, against
// instantiating 200 game objects of the same depth from an engine template,
// in the same run.
//
// List: the list component of a package, filled through numItems from its
// default item (a button with a background quad and a title text, three
// objects an item) and laid out in rows, then disposed (the memory goes at
// the toolkit's next update, which the iteration runs).
// Template: an object with two children, instantiated 200 times under one
// parent, then destroyed.
//
//   bench_ui --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// prints the median ratio at the end; the goal is at most 1.5.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/engine/world.h"
#include "platform/ui/glist.h"
#include "platform/ui/groot.h"
#include "platform/ui/toolkit.h"
#include "ratio_reporter.h"

namespace {

constexpr int kItems = 200;

constexpr const char* kPackage = R"({"items": {
  "Card": {"extension": "Button", "width": 100, "height": 40, "children": [
    {"type": "graph", "name": "bg", "width": 100, "height": 40, "color": "#ff336699"},
    {"type": "text", "name": "title", "width": 100, "height": 40, "fontSize": 16, "text": "card"}
  ]},
  "Hand": {"width": 800, "height": 600, "children": [
    {"type": "list", "name": "list", "width": 800, "height": 600, "layout": "flowHorizontal",
     "columnGap": 4, "lineGap": 4, "defaultItem": "Card"}
  ]}
}})";

constexpr const char* kTemplate = R"({"templates": [
  {"name": "Card", "children": [{"name": "bg", "position": [0, 0, 0]}, {"name": "title", "position": [0, 1, 0]}]}
]})";

void BM_ListFromPackage(benchmark::State& state) {
  gh::World world;
  gh::ui::Toolkit toolkit(world);
  toolkit.packages().AddPackageFromText("Bench", kPackage);
  for (auto _ : state) {
    auto hand = toolkit.packages().CreateObjectFromURL("ui://Bench/Hand");
    auto* list = static_cast<gh::ui::GComponent&>(*hand).GetChild<gh::ui::GList>("list");
    gh::ui::GObject& shown = toolkit.root().AddChild(std::move(hand));
    list->SetNumItems(kItems);
    benchmark::DoNotOptimize(list->GetChildAt(kItems - 1)->y());
    shown.Dispose();
    toolkit.Update();
  }
}
BENCHMARK(BM_ListFromPackage)->Unit(benchmark::kMicrosecond);

void BM_TemplateInstances(benchmark::State& state) {
  gh::World world;
  world.templates().AddFromText(kTemplate);
  for (auto _ : state) {
    gh::GameObject& parent = world.CreateGameObject("Hand");
    for (int i = 0; i < kItems; ++i) world.Instantiate("Card", &parent.transform());
    benchmark::DoNotOptimize(parent.transform().childCount());
    world.DestroyImmediate(parent);
  }
}
BENCHMARK(BM_TemplateInstances)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  gh::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto list = reporter.times.find("BM_ListFromPackage"),
       tmpl = reporter.times.find("BM_TemplateInstances");
  if (list != reporter.times.end() && tmpl != reporter.times.end() && tmpl->second > 0)
    std::printf(
        "\nlist of %d from a package / %d template instances = %.2f (%.1f us vs %.1f us CPU); "
        "goal: at most 1.50\n",
        kItems, kItems, list->second / tmpl->second, list->second, tmpl->second);
  benchmark::Shutdown();
  return 0;
}
