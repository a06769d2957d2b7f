#!/usr/bin/env bash
# The links between README.md, HACKING.md and docs/*.md lead somewhere: each
# relative link names a file of the tree, and its #anchor a heading of that
# file (as the Markdown renderers make anchors: lower case, punctuation but
# '-' and '_' dropped, blanks as '-'). Links into pictures are checked as
# files. Web addresses are not followed.
# Usage: doc_links.sh KEX_BINARY SOURCE_DIR
set -euo pipefail
src=$2
cd "$src"
python3 - README.md HACKING.md docs/*.md <<'PY'
import os, re, sys

def anchor(heading):
    return re.sub(r'[^\w\- ]', '', heading.strip().lower()).replace(' ', '-')

def anchors(path):
    text = open(path, encoding='utf-8').read()
    # Headings outside fenced code blocks (an indented block begins with blanks).
    text = re.sub(r'^```.*?^```', '', text, flags=re.M | re.S)
    return {anchor(m.group(1)) for m in re.finditer(r'^#{1,6} (.*)$', text, re.M)}

bad = 0
for page in sys.argv[1:]:
    text = open(page, encoding='utf-8').read()
    for m in re.finditer(r'\]\(([^)\s]+)\)', text):
        link = m.group(1)
        if re.match(r'[a-z]+:', link):
            continue
        path, _, tag = link.partition('#')
        target = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        line = text.count('\n', 0, m.start()) + 1
        if not os.path.exists(target):
            print(f'FAIL: {page}:{line}: {link}: no file {target}')
            bad += 1
        elif tag and (not target.endswith('.md') or tag not in anchors(target)):
            print(f'FAIL: {page}:{line}: {link}: no heading #{tag} in {target}')
            bad += 1
if bad:
    sys.exit(1)
print('PASS: every link of the README, HACKING and docs/ leads to its file and heading')
PY
