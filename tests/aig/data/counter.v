// counter.aag as a design, with two more registers: c counts modulo 3 (c[1] c[0] goes
// 00 -> 01 -> 10 -> 00) while en is 1 and holds while en is 0; on starts at 1 and falls
// for good once c has been 10; last, without an initial value, holds en of the step before.
// The output value shows c, so yosys's map names c's flip-flops twice.
module counter (
    input clk,
    input en,
    output illegal,
    output [1:0] value
);
  reg [1:0] c = 2'b00;
  reg on = 1'b1;
  reg last;

  assign illegal = c == 2'b11;
  assign value = c;

  always @(posedge clk) begin
    if (en) c <= c == 2'b10 ? 2'b00 : c + 2'b01;
    on <= on && c != 2'b10;
    last <= en;
  end
endmodule
