#include "tools/circuit/cone.h"

Cone cone_of_influence(const Netlist& net, const UnrollOptions& opts) {
  int frames = opts.frames, n = net.num_signals();
  Cone cone;
  cone.in_frame.assign(frames, std::vector<char>(n, 0));
  cone.after_last.assign(net.latches.size(), opts.free_latches ? 0 : 1);
  for (int i : opts.free_latches.value_or(std::vector<int>{})) cone.after_last[i] = 1;

  // By frame, the signals marked and not yet followed to their fan-in.
  std::vector<std::vector<int>> pending(frames);
  auto mark = [&](int f, int s) {
    if (!cone.in_frame[f][s]) cone.in_frame[f][s] = 1, pending[f].push_back(s);
  };
  for (size_t i = 0; i < net.latches.size(); i++)
    if (cone.after_last[i]) mark(frames - 1, net.signals[net.latches[i]].ins[0]);
  if (opts.free_last_inputs)
    for (int s : net.inputs) mark(frames - 1, s);
  if (opts.free_last_outputs)
    for (int s : net.outputs) mark(frames - 1, s);
  for (int f = 0; f < frames; f++)
    for (int s : net.constraints) mark(f, s);
  // A latch of frame f reads its next-state signal in frame f - 1, so the frames go backwards.
  for (int f = frames - 1; f >= 0; f--)
    while (!pending[f].empty()) {
      int s = pending[f].back();
      pending[f].pop_back();
      const Netlist::Signal& sig = net.signals[s];
      if (sig.kind != Netlist::Kind::Latch) {
        for (int in : sig.ins) mark(f, in);
      } else if (f > 0) {
        mark(f - 1, sig.ins[0]);
      }
    }
  return cone;
}
