// A synchronous FIFO of four 2-bit entries: fifo.v with its bug fixed, so that it is full
// when it holds DEPTH entries. Registers start from their initial values; the memory has
// none.
module fifo (
    input clk,
    input push,
    input pop,
    input [1:0] din,
    output [1:0] dout,
    output full,
    output empty
);
  localparam DEPTH = 4;

  reg [1:0] mem[0:DEPTH-1];
  reg [1:0] wr_ptr = 0;
  reg [1:0] rd_ptr = 0;
  reg [2:0] count = 0;  // entries held, 0 to DEPTH

  assign full = count == DEPTH;
  assign empty = count == 0;
  assign dout = mem[rd_ptr];

  wire do_push = push && !full;
  wire do_pop = pop && !empty;

  always @(posedge clk) begin
    if (do_push) begin
      mem[wr_ptr] <= din;
      wr_ptr <= wr_ptr + 1;
    end
    if (do_pop) rd_ptr <= rd_ptr + 1;
    if (do_push && !do_pop) count <= count + 1;
    else if (do_pop && !do_push) count <= count - 1;
  end
endmodule
