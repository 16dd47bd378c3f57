'''A fake udisks2 for the tests, a python-dbusmock template.

It serves the Manager and the block devices, filesystems and drives that the
parameters name, on the system bus (DBUS_SYSTEM_BUS_ADDRESS). Every call of
Filesystem.Unmount and Drive.PowerOff is written to the log as a line
"call OBJECT METHOD".

Parameters (JSON):
  drives: [{"name": "sdb", "vendor": "SanDisk", "model": "Extreme",
            "canPowerOff": true, "refuse": ""}]
  blocks: [{"name": "sdb1", "device": "/dev/sdb1", "drive": "sdb",
            "mountPoints": ["/media/u/E"], "busy": "", "refuse": ""}]
A block's "busy" or "refuse" text makes its Unmount fail with
Error.DeviceBusy or Error.Failed and that text; a drive's "refuse" its
PowerOff.
'''

import dbus

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
DRIVE = 'org.freedesktop.UDisks2.Drive'
ERROR = 'org.freedesktop.UDisks2.Error.'


def byte_string(text):
    return dbus.ByteArray(text.encode() + b'\0')


def failing(error, text):
    if not text:
        return ''
    return f'raise dbus.exceptions.DBusException({text!r}, name={ERROR + error!r})\n'


def load(mock, parameters):
    mock.AddObject(MAIN_OBJ + '/Manager', 'org.freedesktop.UDisks2.Manager',
                   {'Version': '2.9.4'}, [])
    for drive in parameters.get('drives', []):
        path = MAIN_OBJ + '/drives/' + drive['name']
        code = (f'self.log("call {path} PowerOff")\n' +
                failing('Failed', drive.get('refuse', '')))
        mock.AddObject(path, DRIVE, {
            'Vendor': drive.get('vendor', ''),
            'Model': drive.get('model', ''),
            'CanPowerOff': dbus.Boolean(drive.get('canPowerOff', True)),
        }, [('PowerOff', 'a{sv}', '', code)])
    for block in parameters.get('blocks', []):
        path = MAIN_OBJ + '/block_devices/' + block['name']
        drive = block.get('drive', '')
        mock.AddObject(path, BLOCK, {
            'Device': byte_string(block['device']),
            'PreferredDevice': byte_string(block['device']),
            'Symlinks': dbus.Array([], signature='ay'),
            'Drive': dbus.ObjectPath(MAIN_OBJ + '/drives/' + drive if drive else '/'),
        }, [])
        if 'mountPoints' not in block:
            continue
        obj = mockobject.objects[path]
        obj.AddProperties(FILESYSTEM, {'MountPoints': dbus.Array(
            [byte_string(p) for p in block['mountPoints']], signature='ay')})
        code = (f'self.log("call {path} Unmount")\n' +
                failing('DeviceBusy', block.get('busy', '')) +
                failing('Failed', block.get('refuse', '')) +
                f'self.props[{FILESYSTEM!r}]["MountPoints"] = dbus.Array([], signature="ay")\n')
        obj.AddMethod(FILESYSTEM, 'Unmount', 'a{sv}', '', code)
