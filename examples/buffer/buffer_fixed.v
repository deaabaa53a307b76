// A buffer of sixteen 8-bit entries with a registered output: the corrected design of
// buffer.v, whose write data lost its top bit. Registers start from their initial values;
// the entries are one register, data, entry K in its bits 8K to 8K+7.
module buffer (
    input clk,
    input push,
    input pop,
    input [7:0] din,
    output reg [7:0] dout = 0,
    output full,
    output empty
);
  localparam DEPTH = 16;

  reg [8*DEPTH-1:0] data = 0;
  reg [3:0] wr_ptr = 0;
  reg [3:0] rd_ptr = 0;
  reg [4:0] count = 0;  // entries held, 0 to DEPTH
  wire [7:0] wdata = din;

  assign full = count == DEPTH;
  assign empty = count == 0;

  wire do_push = push && !full;
  wire do_pop = pop && !empty;

  always @(posedge clk) begin
    if (do_push) begin
      data[8*wr_ptr+:8] <= wdata;
      wr_ptr <= wr_ptr + 1;
    end
    if (do_pop) begin
      dout <= data[8*rd_ptr+:8];
      rd_ptr <= rd_ptr + 1;
    end
    if (do_push && !do_pop) count <= count + 1;
    else if (do_pop && !do_push) count <= count - 1;
  end
endmodule
