// Syntax check of PowerShell scripts with the tree-sitter grammar.
//   node tools/ps1-check/check.mjs DIR...   every *.ps1 below the folders
// Prints one line per error (file:line:column) and exits 1 when any was found.
import Parser from 'tree-sitter';
import PowerShell from 'tree-sitter-powershell';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';

// The grammar knows no WinRT type literal such as
// [Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime];
// such a literal is blanked to its type name, keeping every position.
const WINRT_TYPE = /\[([\w.`]+)(\s*,\s*[\w.]+\s*,\s*ContentType\s*=\s*WindowsRuntime\s*)\]/g;

export function allowWinRtTypes(text) {
  return text.replace(WINRT_TYPE, (_, type, rest) => `[${type}${' '.repeat(rest.length)}]`);
}

function* scripts(dir) {
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) yield* scripts(path);
    else if (name.toLowerCase().endsWith('.ps1')) yield path;
  }
}

function* errors(node) {
  if (node.type === 'ERROR' || node.isMissing) {
    yield node;
    return;
  }
  for (const child of node.children) if (child.hasError || child.isMissing) yield* errors(child);
}

const parser = new Parser();
parser.setLanguage(PowerShell);
let checked = 0;
let failed = 0;
const dirs = process.argv.slice(2);
if (dirs.length === 0) {
  console.error('usage: check.mjs DIR...');
  process.exit(2);
}
for (const dir of dirs) {
  for (const file of scripts(dir)) {
    let text = readFileSync(file, 'utf8');
    if (text.charCodeAt(0) === 0xfeff) text = ' ' + text.slice(1);
    // A callback keeps the parser off its 32 KiB limit for a single string.
    const source = allowWinRtTypes(text);
    const tree = parser.parse((index) => source.slice(index, index + 4096));
    checked += 1;
    for (const node of errors(tree.rootNode)) {
      failed += 1;
      const { row, column } = node.startPosition;
      const what = node.isMissing ? `missing ${node.type}` : `unexpected ${JSON.stringify(node.text.slice(0, 40))}`;
      console.log(`${relative(process.cwd(), file)}:${row + 1}:${column + 1}: ${what}`);
    }
  }
}
console.log(`${checked} PowerShell scripts checked, ${failed} syntax errors`);
process.exit(failed > 0 || checked === 0 ? 1 : 0);
