// A small design for the tests of vorbix-props, whose state space an enumeration covers: a
// counter from 0 to 5 that steps when en is 1, a flag set once the counter reaches 5, and a
// bit that copies the counter's lowest bit, and a bit that stays 1 while en is 1 once it is 1
// (so that without its reset value it gives the invariant !hold).
module counter (
    input clk,
    input en,
    output done
);
  reg [2:0] count = 0;
  reg seen = 0;
  reg low = 0;
  reg hold = 0;
  assign done = seen;
  always @(posedge clk) begin
    if (en) count <= count == 5 ? 0 : count + 1;
    if (count == 5) seen <= 1;
    low <= count[0];
    hold <= hold & en;
  end
endmodule
