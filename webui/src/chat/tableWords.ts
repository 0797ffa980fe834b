// A rehype step for the answers' tables: inside each cell, every run of
// characters that are neither white space nor CJK (a word, a receipt number,
// a form such as "I-485", a date) goes into a span that the style sheet keeps
// on one line, since browsers break after a hyphen. CJK text is left to the
// cells' own line breaking.
import type { Element, ElementContent, Root, RootContent } from 'hast';

export const WORD_CLASS = 'assistant-chat__word';

const WHOLE_RUN = /[^\s\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\u3000-\u303f\uff00-\uffef]+/gu;

function splitText(value: string): ElementContent[] {
  const out: ElementContent[] = [];
  let at = 0;
  for (const match of value.matchAll(WHOLE_RUN)) {
    const start = match.index ?? 0;
    if (start > at) out.push({ type: 'text', value: value.slice(at, start) });
    out.push({
      type: 'element',
      tagName: 'span',
      properties: { className: [WORD_CLASS] },
      children: [{ type: 'text', value: match[0] }],
    });
    at = start + match[0].length;
  }
  if (at < value.length) out.push({ type: 'text', value: value.slice(at) });
  return out;
}

function keepRunsWhole(node: Element): void {
  node.children = node.children.flatMap((child) => {
    if (child.type === 'text') return splitText(child.value);
    // Code keeps its own white space rules.
    if (child.type === 'element' && child.tagName !== 'code') keepRunsWhole(child);
    return [child];
  });
}

function visitCells(node: Root | RootContent): void {
  if (node.type !== 'root' && node.type !== 'element') return;
  if (node.type === 'element' && (node.tagName === 'td' || node.tagName === 'th')) {
    keepRunsWhole(node);
    return;
  }
  for (const child of node.children) visitCells(child);
}

/** The rehype plugin: transforms the tree in place. */
export function rehypeTableWords() {
  return (tree: Root) => visitCells(tree);
}
