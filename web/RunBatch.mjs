// RUN.BAT, the batch that runs the program and keeps its exit code. DOS cannot print
// ERRORLEVEL, so a ladder of IF ERRORLEVEL tests (each true for that code or above) leaves
// the exact code in RC, which goes to RC.TXT; DONE.TXT, written last, says all is written.
// With ECHO OFF nothing but the program writes to the screen, so `after` (run before RC.TXT
// is written) finds the screen as the program left it; `end` runs last.
export function RunBatch({ before = [], program = "BANDS.EXE", after = [], end = [] } = {}) {
  const lines = ["@ECHO OFF", ...before, program];
  for (let code = 0; code < 256; ++code) lines.push(`IF ERRORLEVEL ${code} SET RC=${code}`);
  lines.push(...after, "ECHO %RC%> RC.TXT", "ECHO done> DONE.TXT", ...end);
  return lines.join("\r\n") + "\r\n";
}
