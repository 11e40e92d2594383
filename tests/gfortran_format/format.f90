! Reference renderings by the Fortran run-time, for the comparison in number_format_test.
!
! Each input line is "R hhhhhhhhhhhhhhhh" (the 64-bit pattern of a real, in hexadecimal) or
! "I n" (a decimal integer). Each output line is "[G10.3|F10.4]" for a real, "[I3]" for an integer.
program gfortran_format
    use, intrinsic :: iso_fortran_env, only: int64, real64
    implicit none
    character(len=64) :: line
    integer(int64) :: word
    real(real64) :: value
    integer :: status

    do
        read (*, '(A)', iostat=status) line
        if (status /= 0) exit
        if (line(1:1) == 'R') then
            read (line(3:), '(Z16)') word
            value = transfer(word, value)
            write (*, '(A,G10.3,A,F10.4,A)') '[', value, '|', value, ']'
        else
            read (line(3:), *) word
            write (*, '(A,I3,A)') '[', word, ']'
        end if
    end do
end program gfortran_format
