#!/usr/bin/env python3
"""Runs every GoogleTest program of a built tree whole: all its suites in one process, with the
working folder and environment ctest gives its suites. ctest runs each suite in a process of its
own, so state one suite leaves for the next (a window, a canvas, the scripts' world) shows only
here. Prints one line per program and the log of each that fails; exit status 1 when any fails.

    scripts/run-programs-whole.py build/test [jobs]
"""
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile


def programs_of(tree):
    listing = subprocess.run(['ctest', '--test-dir', tree, '--show-only=json-v1'],
                             capture_output=True, text=True, check=True).stdout
    programs = {}
    for test in json.loads(listing)['tests']:
        command = test.get('command') or []
        if len(command) < 2 or not command[1].startswith('--gtest_filter='):
            continue
        if command[0] in programs:
            continue
        properties = {p['name']: p['value'] for p in test.get('properties', [])}
        environment = dict(os.environ)
        for setting in properties.get('ENVIRONMENT') or []:
            name, _, value = setting.partition('=')
            environment[name] = value
        folder = properties.get('WORKING_DIRECTORY', os.path.dirname(command[0]))
        programs[command[0]] = (folder, environment)
    return programs


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tree = sys.argv[1]
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    programs = programs_of(tree)
    logs = tempfile.mkdtemp(prefix='kelno-whole-')

    def run(program):
        folder, environment = programs[program]
        log = os.path.join(logs, os.path.basename(program) + '.log')
        with open(log, 'w') as out:
            try:
                status = subprocess.run([program], cwd=folder, env=environment, stdout=out,
                                        stderr=subprocess.STDOUT, timeout=1800).returncode
            except subprocess.TimeoutExpired:
                status = 'timeout'
        return program, status, log

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for program, status, log in pool.map(run, sorted(programs)):
            print(f"{'ok  ' if status == 0 else 'FAIL'} {os.path.basename(program)}", flush=True)
            if status != 0:
                failed += 1
                print(f'  status {status}, log {log}', flush=True)
    print(f'{len(programs) - failed} of {len(programs)} programs pass run whole')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
